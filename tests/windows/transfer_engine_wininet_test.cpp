// The transfer engine on the real ports: WinInet, the Win32 file functions and GUIDs, against
// the local test servers (tests/server) started by the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/file_types.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_ids.h"
#include "platform/win32/win32_text_rules.h"
#include "platform/win32/wininet_internet.h"
#include "transfer/file_ops.h"
#include "transfer/transfer_engine.h"
#include "url/address.h"
#include "url/byte_text.h"
#include "windows/local_server.h"

namespace {

class NoFileTypes final : public FileTypes {
 public:
  FileType lookup(std::string_view) override { return {}; }
};

// The piece files ("haulix <32 digits>.db") in a folder.
std::vector<std::string> pieceFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  WIN32_FIND_DATAA data = {};
  HANDLE search = FindFirstFileA((folder + "haulix *.db").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    found.push_back(folder + data.cFileName);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return found;
}

// The file holds exactly the bytes /gen/SIZE?seed=SEED gives.
::testing::AssertionResult holdsGenerated(const std::string& path, uint32_t seed, uint64_t size) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::testing::AssertionFailure() << "cannot open " << path;
  std::vector<char> buffer(1 << 20);
  uint64_t at = 0;
  DWORD got = 0;
  bool same = true;
  while (same && ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
         got > 0) {
    same = std::string_view(buffer.data(), got) == generatedBytes(seed, at, got);
    at += got;
  }
  CloseHandle(file);
  if (!same) return ::testing::AssertionFailure() << "bytes differ near " << at;
  if (at != size) return ::testing::AssertionFailure() << at << " bytes instead of " << size;
  return ::testing::AssertionSuccess();
}

class EngineOnWinInetTest : public ::testing::Test {
 protected:
  EngineOnWinInetTest() { makeEngine(realClock); }
  ~EngineOnWinInetTest() override {
    engine.reset();
    CloseHandle(woken);
  }

  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    ASSERT_TRUE(internet.isOpen());
  }

  void makeEngine(const Clock& clock) {
    engine.reset();
    engine = std::make_unique<TransferEngine>(internet, fileOps, ids, clock,
                                              [this] { SetEvent(woken); });
  }

  UrlParts address(const std::string& text) const { return parser.parseTypedAddress(text); }

  TransferJob* start(const UrlParts& where, int wanted = 1, const std::string& resume = "") {
    TransferJob* job = engine->createJob(where, folder.path(), resume);
    job->wanted = wanted;
    return job;
  }

  // Job passes, as the idle pass runs them (at a worker's wake-up, at most 300 ms apart),
  // until the condition holds; false after the time limit, which is generous for a busy
  // machine (the slowest transfer here takes a few seconds on a quiet one). With `restart`,
  // a job that stopped running without a result is started again, as the scheduler does.
  bool passUntil(TransferJob& job, const std::function<bool()>& holds, bool restart = false,
                 DWORD limitMs = 120000) {
    const DWORD began = GetTickCount();
    for (;;) {
      engine->runJobPass();
      if (holds()) return true;
      if (GetTickCount() - began > limitMs) return false;
      if (restart && job.result == kJobNoResult && !isRunning(job)) {
        job.wanted += 1;
        continue;
      }
      WaitForSingleObject(woken, 300);
    }
  }
  bool passUntilResult(TransferJob& job, bool restart = false) {
    return passUntil(
        job, [&] { return job.result != kJobNoResult; }, restart);
  }

  template <class Read>
  auto locked(Read read) {
    std::lock_guard hold(engine->lock());
    return read();
  }
  WorkerState stateOf(const TransferJob& job, size_t index) {
    return locked([&] { return job.workers.at(index)->state; });
  }

  // The requests of the server whose path begins with `path`.
  std::vector<LocalServer::Request> requestsFor(const std::string& path) const {
    std::vector<LocalServer::Request> found;
    for (const auto& request : server.requests()) {
      if (request.path.rfind(path, 0) == 0) found.push_back(request);
    }
    return found;
  }

  LocalServer server{LocalServer::Kind::Http};
  TempFolder folder;
  WinInetInternet internet;
  Win32Files files;
  Win32Ids ids;
  Win32Clock realClock;
  FakeClock fakeClock;  // for the tests that need 90 s to pass at once
  Win32TextRules rules;
  ByteText text{rules};
  FileOps fileOps{files, ids, text};
  NoFileTypes types;
  AddressParser parser{text, types};
  HANDLE woken = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::unique_ptr<TransferEngine> engine;
};

TEST_F(EngineOnWinInetTest, AFileFetchedByOneConnectionIsItsPieceFile) {
  TransferJob* job = start(address(server.address("/gen/300000/one.bin?seed=3")));
  ASSERT_TRUE(passUntilResult(*job));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_EQ(job->totalSize, 300000);
  EXPECT_EQ(job->finalSize, 300000);
  EXPECT_EQ(job->contentType, "application/octet-stream");
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 3, 300000));
  EXPECT_EQ(pieceFilesIn(folder.path()), std::vector<std::string>{job->finishedPath});
  const DWORD attributes = GetFileAttributesA(job->finishedPath.c_str());
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_SYSTEM);
  const auto sent = requestsFor("/gen/300000");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_FALSE(sent[0].hasHeader("Range"));
}

TEST_F(EngineOnWinInetTest, FourConnectionsFetchA64MiBFileThatJoinsIdenticalWithNoPieceLeft) {
  constexpr int64_t kSize = int64_t{64} << 20;
  // Every connection pauses for 5 s after 4 MB, so the four run at once however slowly
  // they start on a busy machine.
  TransferJob* job = start(
      address(server.address("/gen/67108864/big.iso?seed=21&rate=50000000&pause=4000000:5")), 4);
  int most = 0;
  ASSERT_TRUE(passUntil(*job, [&] {
    most = std::max(most, job->running);
    return job->result != kJobNoResult;
  }));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_EQ(most, 4);
  EXPECT_EQ(job->finalSize, kSize);
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 21, kSize));
  // The finished file is the only piece file left, and it is its owner's to place.
  EXPECT_EQ(pieceFilesIn(folder.path()), std::vector<std::string>{job->finishedPath});
  const std::string finished = job->finishedPath;
  engine->destroyJob(job, false);
  EXPECT_EQ(pieceFilesIn(folder.path()), std::vector<std::string>{finished});
  // One request from the start, three for the ranges split off.
  const auto sent = requestsFor("/gen/67108864");
  ASSERT_GE(sent.size(), 4u);
  EXPECT_FALSE(sent[0].hasHeader("Range"));
  int ranged = 0;
  for (const auto& request : sent) ranged += request.hasHeader("Range") ? 1 : 0;
  EXPECT_GE(ranged, 3);
}

TEST_F(EngineOnWinInetTest, AServerThatIgnoresRangesStillGivesTheWholeFileOverOneConnection) {
  // The first connection pauses for 10 s after 1 MB: the second asks while it still runs,
  // however slowly it starts on a busy machine.
  TransferJob* job =
      start(address(server.address("/gen/4000000?seed=4&ranges=ignore&pause=1000000:10")), 2);
  ASSERT_TRUE(passUntilResult(*job));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 4, 4000000));
  // The range asked for was answered with 200 and the whole file: refused, not a failure,
  // and its worker left nothing behind.
  EXPECT_EQ(job->workers.size(), 1u);
  const auto sent = requestsFor("/gen/4000000");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].status, 200);
  EXPECT_FALSE(sent[1].header("Range").empty());
}

TEST_F(EngineOnWinInetTest, A503AtTheStartIsNoFailureAndTheJobIsStartedAgain) {
  TransferJob* job = start(address(server.address("/gen/5000?seed=6&status=503&times=1")));
  ASSERT_TRUE(passUntil(*job, [&] { return job->started == 1 && !isRunning(*job); }));
  EXPECT_EQ(job->result, kJobNoResult);
  // The refused worker wrote nothing and left no piece; the busy page's length is not the
  // file's.
  EXPECT_TRUE(locked([&] { return job->workers.empty(); }));
  EXPECT_EQ(job->totalSize, -1);
  ASSERT_TRUE(passUntilResult(*job, true));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 6, 5000));
  EXPECT_EQ(requestsFor("/gen/5000").size(), 2u);
}

TEST_F(EngineOnWinInetTest, ANotFoundFailsWithTheServersStatusText) {
  TransferJob* job = start(address(server.address("/gone.zip?status=404&reason=Gone%20Fishing")));
  ASSERT_TRUE(passUntilResult(*job));
  EXPECT_EQ(job->result, kJobFailed);
  EXPECT_EQ(job->errorText, "Gone Fishing");
  TransferJob* plain = start(address(server.address("/no/such/file.zip")));
  ASSERT_TRUE(passUntilResult(*plain));
  EXPECT_EQ(plain->errorText, "Not Found");
  EXPECT_TRUE(pieceFilesIn(folder.path()).empty());
}

TEST_F(EngineOnWinInetTest, BasicAuthenticationComesFromTheAddressOrElseFromTheSiteFields) {
  const std::string path = "/gen/1000?seed=7&auth=anna:s3cret";
  TransferJob* without = start(address(server.address(path)));
  ASSERT_TRUE(passUntilResult(*without));
  EXPECT_EQ(without->result, kJobFailed);
  EXPECT_EQ(without->errorText, "Unauthorized");

  // The site table's entry is wrong; the address's own user and password win.
  UrlParts inAddress =
      address("http://anna:s3cret@127.0.0.1:" + std::to_string(server.port()) + path);
  inAddress.siteUser = "someone";
  inAddress.sitePassword = "else";
  TransferJob* first = start(inAddress);
  ASSERT_TRUE(passUntilResult(*first));
  ASSERT_EQ(first->result, kJobSucceeded) << first->errorText;
  EXPECT_TRUE(holdsGenerated(first->finishedPath, 7, 1000));

  UrlParts fromSite = address(server.address(path));
  fromSite.siteUser = "anna";
  fromSite.sitePassword = "s3cret";
  TransferJob* second = start(fromSite);
  ASSERT_TRUE(passUntilResult(*second));
  ASSERT_EQ(second->result, kJobSucceeded) << second->errorText;

  int authorized = 0;
  for (const auto& request : requestsFor("/gen/1000")) {
    if (request.header("Authorization") == "Basic YW5uYTpzM2NyZXQ=") ++authorized;
    EXPECT_NE(request.header("Authorization"), "Basic c29tZW9uZTplbHNl");  // someone:else
  }
  EXPECT_GE(authorized, 2);
}

TEST_F(EngineOnWinInetTest, TheSitesReferrerArrives) {
  UrlParts where = address(server.address("/gen/2000?seed=8&referer=http://example.test/a.htm"));
  where.referrer = "http://example.test/a.htm";
  TransferJob* job = start(where);
  ASSERT_TRUE(passUntilResult(*job));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  const auto sent = requestsFor("/gen/2000");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Referer"), "http://example.test/a.htm");
}

TEST_F(EngineOnWinInetTest, AJobDestroyedWithAResumeTextContinuesFromItsPieceWithARange) {
  // The first reply pauses after 300,000 bytes, as a transfer the program is ended in.
  const UrlParts where =
      address(server.address("/gen/2000000/r.bin?seed=9&pause=300000:60&times=1"));
  TransferJob* job = start(where);
  ASSERT_TRUE(passUntil(*job, [&] { return job->bytesGot > 0 && job->totalSize == 2000000; }));
  const std::string text = engine->destroyJob(job, true);
  const std::vector<std::string> kept = pieceFilesIn(folder.path());
  ASSERT_EQ(kept.size(), 1u);
  // The piece with its length: "span" start, file offset, length, path.
  ASSERT_EQ(text.rfind("2000000\tspan\t0,0,", 0), 0u) << text;
  ASSERT_NE(text.find("," + kept[0] + "\t"), std::string::npos) << text;
  LARGE_INTEGER stored = {};
  {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExA(kept[0].c_str(), GetFileExInfoStandard, &data));
    stored.LowPart = data.nFileSizeLow;
    stored.HighPart = static_cast<LONG>(data.nFileSizeHigh);
  }
  ASSERT_GT(stored.QuadPart, 0);
  ASSERT_LE(stored.QuadPart, 300000);

  // The next run of the program: a new engine, the job made from the text.
  makeEngine(realClock);
  TransferJob* again = start(where, 1, text);
  EXPECT_EQ(again->bytesGot, stored.QuadPart);
  ASSERT_TRUE(passUntilResult(*again));
  ASSERT_EQ(again->result, kJobSucceeded) << again->errorText;
  EXPECT_TRUE(holdsGenerated(again->finishedPath, 9, 2000000));
  const auto sent = requestsFor("/gen/2000000/r.bin");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Range"), "bytes=" + std::to_string(stored.QuadPart) + "-");
  EXPECT_EQ(sent[1].status, 206);
  EXPECT_EQ(pieceFilesIn(folder.path()), std::vector<std::string>{again->finishedPath});
}

TEST_F(EngineOnWinInetTest, AnFtpFileIsFetchedByAddressWithItsSizeUnknown) {
  TempFolder root;
  ASSERT_TRUE(root.write("data.bin", generatedBytes(10, 0, 250000)));
  LocalServer ftp(LocalServer::Kind::Ftp, {"--root", root.unixPath()});
  ASSERT_TRUE(ftp.running()) << ftp.error();
  TransferJob* job = start(address(ftp.address("/data.bin")));
  ASSERT_TRUE(passUntilResult(*job));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_EQ(job->totalSize, -1);
  EXPECT_EQ(job->pieceMap, "");
  EXPECT_EQ(job->finalSize, 250000);
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 10, 250000));
}

TEST_F(EngineOnWinInetTest, AWorkerBlockedOnAStalledServerIsRemovedAtOnce) {
  // The server holds the connection for 150 s after the stall: a removal that waited for it
  // instead of releasing the worker would take that long.
  TransferJob* job = start(address(server.address("/gen/5000000?seed=11&stall=200000&hold=150")));
  ASSERT_TRUE(passUntil(*job, [&] { return job->bytesGot > 0; }));
  ASSERT_EQ(stateOf(*job, 0), WorkerState::Running);
  const DWORD began = GetTickCount();
  engine->destroyJob(job, false);
  engine.reset();  // returns once no worker thread can touch it
  EXPECT_LT(GetTickCount() - began, 30000u) << "released by the removal, not by the server";
  EXPECT_TRUE(pieceFilesIn(folder.path()).empty());
}

TEST_F(EngineOnWinInetTest, AWorkerSilentFor90SecondsIsStoppedAndItsRangeFetchedAgain) {
  makeEngine(fakeClock);
  TransferJob* job = start(address(server.address("/gen/3000000?seed=12&stall=200000&times=1")));
  ASSERT_TRUE(passUntil(*job, [&] { return job->bytesGot > 0; }));
  // 91 s pass at once, as often as needed: a worker that was still between two calls marks
  // its activity afresh at the next one, and is found silent only after the next jump.
  ASSERT_TRUE(passUntil(*job, [&] {
    if (stateOf(*job, 0) == WorkerState::Stopped) return true;
    fakeClock.advance(91000);
    return false;
  }));
  const int64_t written = job->bytesGot;
  ASSERT_TRUE(passUntilResult(*job, true));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 12, 3000000));
  const auto sent = requestsFor("/gen/3000000");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Range"), "bytes=" + std::to_string(written) + "-");
}

TEST_F(EngineOnWinInetTest, AConnectionDroppedEarlyLeavesAGapThatALaterWorkerFetches) {
  // WinInet reports the early close as a normal end: the piece is Complete but short.
  TransferJob* job = start(address(server.address("/gen/3000000?seed=13&drop=1000000&times=1")));
  ASSERT_TRUE(passUntil(*job, [&] { return !job->workers.empty() && !isRunning(*job); }));
  EXPECT_EQ(job->result, kJobNoResult);
  EXPECT_EQ(stateOf(*job, 0), WorkerState::Complete);
  EXPECT_EQ(job->bytesGot, 1000000);
  EXPECT_EQ(job->pieceMap, "3000000,0,1000000");
  // Started again, the job fetches the gap only.
  ASSERT_TRUE(passUntilResult(*job, true));
  ASSERT_EQ(job->result, kJobSucceeded) << job->errorText;
  EXPECT_TRUE(holdsGenerated(job->finishedPath, 13, 3000000));
  const auto sent = requestsFor("/gen/3000000");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Range"), "bytes=1000000-");
}

TEST(Win32FilesAppend, OpensAnExistingFileToWriteOnAfterItsEnd) {
  TempFolder folder;
  ASSERT_TRUE(folder.write("piece.db", "first,"));
  Win32Files files;
  std::unique_ptr<WritableFile> file = files.openForAppending(folder.path() + "piece.db");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->write("second", 6));
  // No sharing while it is open.
  EXPECT_EQ(files.openForAppending(folder.path() + "piece.db"), nullptr);
  file.reset();
  std::unique_ptr<MappedFile> mapped = files.map(folder.path() + "piece.db");
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()),
            "first,second");
  EXPECT_EQ(files.openForAppending(folder.path() + "missing.db"), nullptr);
}

// Pages go without the library's cookie look-up where their folders hold no cookie, and
// lose none of its cookie handling by it.
TEST_F(EngineOnWinInetTest, PagesSentWithoutTheLibrarysCookiesLoseNoCookie) {
  auto fetchPage = [&](const std::string& path) {
    TransferJob* job = engine->createJob(address(server.address(path)), folder.path(), "");
    job->mostBytesHeld = 1 << 20;
    job->wanted = 1;
    EXPECT_TRUE(passUntilResult(*job));
    return job;
  };
  // A redirect whose reply sets a cookie is followed by the library, with the cookie.
  TransferJob* redirected = fetchPage(
      "/gen/301/a?cookie=k2%3Dv2%3BPath%3D/gen/301/&redirect=/gen/301/b%3Fneedcookie%3Dk2%253Dv2");
  EXPECT_EQ(redirected->result, kJobSucceeded) << redirected->errorText;
  EXPECT_EQ(requestsFor("/gen/301/a").size(), 2u);
  ASSERT_EQ(requestsFor("/gen/301/b").size(), 1u);
  EXPECT_EQ(requestsFor("/gen/301/b")[0].header("Cookie"), "k2=v2");

  // The cookie a page's reply sets goes to the library's store, and the next page of its
  // folder goes with it.
  TransferJob* setting = fetchPage("/gen/401/a?cookie=k1%3Dv1%3BPath%3D/gen/401/");
  EXPECT_EQ(setting->result, kJobSucceeded) << setting->errorText;
  EXPECT_FALSE(internet.folderWithoutCookies(server.address("/gen/401/")));
  EXPECT_TRUE(internet.folderWithoutCookies(server.address("/gen/402/")));
  TransferJob* needing = fetchPage("/gen/401/b?needcookie=k1%3Dv1");
  EXPECT_EQ(needing->result, kJobSucceeded) << needing->errorText;
  ASSERT_EQ(requestsFor("/gen/401/a").size(), 1u);
  EXPECT_FALSE(requestsFor("/gen/401/a")[0].hasHeader("Cookie"));
}

}  // namespace
