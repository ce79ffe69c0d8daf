// SPDX-License-Identifier: GPL-3.0-or-later
// Documents folder: atomic writes, refused names, an unwritable folder, files that are not
// files (pipes, devices, folders) or too large; device id.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

// The fixture adds nothing to EngineTest. Cases that use the documents folder first point the
// runtime's file store at a temporary folder named after the case, because rt().files() is reached
// through the runtime and not created per test.
class FilesTest : public EngineTest {};

TEST_F(FilesTest, WriteReadDeleteExists) {
  // Two levels are appended to the temporary folder, so setDocumentsDir has to create the parent
  // "docs" as well as the last folder.
  auto dir = tempDir("files") + "/docs/nested";
  auto& f = rt().files();
  ASSERT_TRUE(f.setDocumentsDir(dir));  // made when missing
  EXPECT_FALSE(f.exists("data.txt"));
  EXPECT_EQ(f.read("data.txt"), std::nullopt);
  ASSERT_TRUE(f.write("data.txt", "{\"level\":3}"));
  EXPECT_EQ(f.read("data.txt"), "{\"level\":3}");
  ASSERT_TRUE(f.write("data.txt", "short"));  // replaces, no leftovers of the longer text
  EXPECT_EQ(f.read("data.txt"), "short");
  // A write passes through a neighbour with ".tmp" added to its name. After success that neighbour
  // must be gone; the next test blocks the same name to force a failure.
  EXPECT_FALSE(std::filesystem::exists(dir + "/data.txt.tmp"));
  EXPECT_TRUE(f.remove("data.txt"));
  EXPECT_FALSE(f.exists("data.txt"));
  EXPECT_FALSE(f.remove("data.txt"));
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
  auto dir = tempDir("files-atomic");
  auto& f = rt().files();
  ASSERT_TRUE(f.setDocumentsDir(dir));
  ASSERT_TRUE(f.write("score1.sys", "good"));
  // Something in the way of the temporary file: the write fails, the old content survives.
  std::filesystem::create_directory(dir + "/score1.sys.tmp");
  // A directory cannot be opened as a file for writing, so the failure comes before score1.sys is
  // touched. Writing in place would have replaced "good".
  EXPECT_FALSE(f.write("score1.sys", "new"));
  EXPECT_EQ(f.read("score1.sys"), "good");
}

// A hung open would hang the test: the alarm turns that into a failure.
struct NoHang {
  NoHang() { ::alarm(60); }
  ~NoHang() { ::alarm(0); }
};

// What a hostile or broken folder can hold in place of a file. Each is refused at once, as a
// missing file, both by the documents reader and by the settings file's.
TEST_F(FilesTest, WhatIsNotARegularFileOrIsTooLargeIsRefusedWithoutBlocking) {
  NoHang guard;
  namespace fs = std::filesystem;
  auto dir = tempDir("files-odd");
  auto& f = rt().files();
  ASSERT_TRUE(f.setDocumentsDir(dir));
  const auto cap = static_cast<off_t>(Files::kMaxDocumentBytes);
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
  fs::create_symlink(dir + "/pipe", dir + "/link-to-pipe");
  fs::create_symlink("/dev/zero", dir + "/link-to-zero");
  fs::create_directory(dir + "/folder");
  { std::ofstream(dir + "/over-cap"); }
  ASSERT_EQ(::truncate((dir + "/over-cap").c_str(), cap + 1), 0);
  { std::ofstream(dir + "/at-cap"); }
  ASSERT_EQ(::truncate((dir + "/at-cap").c_str(), cap), 0);

  for (const char* name : {"pipe", "link-to-pipe", "link-to-zero", "folder", "over-cap"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(f.read(name), std::nullopt);
    EXPECT_EQ(f.exists(name), std::string(name) == "over-cap") << "a file, but not one to read";
    EXPECT_FALSE(rt().settings().loadFile(dir + "/" + name));
  }
  auto atCap = f.read("at-cap");
  ASSERT_TRUE(atCap.has_value());
  EXPECT_EQ(atCap->size(), Files::kMaxDocumentBytes);
  EXPECT_EQ(logsContaining("is not a regular file"), 8);
  EXPECT_EQ(logsContaining("is larger than"), 2);

  // A save replaces the pipe with the file; one left under the temp name does not hold it.
  ASSERT_EQ(::mkfifo((dir + "/data.txt.tmp").c_str(), 0644), 0);
  EXPECT_TRUE(f.write("pipe", "{}"));
  EXPECT_TRUE(f.write("data.txt", "{}"));
  EXPECT_EQ(f.read("pipe"), "{}");
  EXPECT_EQ(f.read("data.txt"), "{}");
}

// Nothing is written that read would refuse: the file it would replace stays.
TEST_F(FilesTest, WritesLongerThanTheReadCapAreRefused) {
  auto dir = tempDir("files-cap");
  auto& f = rt().files();
  ASSERT_TRUE(f.setDocumentsDir(dir));
  ASSERT_TRUE(f.write("data.txt", "old"));
  EXPECT_FALSE(f.write("data.txt", std::string(Files::kMaxDocumentBytes + 1, 'x')));
  EXPECT_EQ(f.read("data.txt"), "old");
  EXPECT_FALSE(f.saveFailed()) << "a refused size is not a folder that cannot be written";
  EXPECT_TRUE(f.write("data.txt", std::string(Files::kMaxDocumentBytes, 'x')));
  EXPECT_EQ(f.read("data.txt")->size(), Files::kMaxDocumentBytes);
}

TEST_F(FilesTest, UnsafeNamesAreRefused) {
  auto dir = tempDir("files-names");
  auto& f = rt().files();
  // The documents folder sits one level below dir, so "../escape.txt" would land in dir, where the
  // check after the loop looks for it.
  ASSERT_TRUE(f.setDocumentsDir(dir + "/docs"));
  // "a/../../b" climbs out only in its middle: it resolves to "../b". "./x" would stay inside the
  // folder but is refused as well.
  for (const char* bad : {"", "../escape.txt", "/etc/passwd", "a/../../b", "./x"}) {
    EXPECT_FALSE(f.write(bad, "x")) << bad;
    EXPECT_EQ(f.read(bad), std::nullopt) << bad;
    EXPECT_FALSE(f.exists(bad)) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/escape.txt"));
  EXPECT_TRUE(f.write("sub/ok.txt", "x"));
}

TEST_F(FilesTest, UnwritableFolderIsReportedAndTheGameGoesOn) {
  auto dir = tempDir("files-blocked");
  { std::ofstream(dir + "/file") << "not a folder"; }
  auto& f = rt().files();
  EXPECT_FALSE(f.setDocumentsDir(dir + "/file/docs"));
  EXPECT_FALSE(f.canSave());
  EXPECT_TRUE(f.saveFailed());
  EXPECT_EQ(logsContaining("progress will not be saved"), 1);
  EXPECT_FALSE(f.write("data.txt", "x"));
  EXPECT_EQ(f.read("data.txt"), std::nullopt);
  // The device id still works, kept in memory.
  std::string id = rt().device().deviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(rt().device().deviceId(), id);
}

TEST_F(FilesTest, DeviceIdIsKept) {
  auto dir = tempDir("files-device");
  ASSERT_TRUE(rt().files().setDocumentsDir(dir));
  std::string id = rt().device().deviceId();
  // Forgetting the id in memory means the next deviceId() can only match by reading back what was
  // stored.
  rt().device().clear();  // as a new run would start
  EXPECT_EQ(rt().device().deviceId(), id);
  EXPECT_EQ(rt().device().platformName(), "linux");
  EXPECT_FALSE(rt().device().isSimulator());
}

TEST_F(FilesTest, HeadlessAlertAndUrlAreLoggedAndAnswered) {
  rt().setHeadless(true);
  int answer = 0;
  // The callback gets the button's number counted from 1, so the single "OK" gives 1 and the
  // initial 0 means not answered yet.
  rt().device().showAlert("Thông báo", "No network", {"OK"}, [&](int b) { answer = b; });
  EXPECT_EQ(answer, 0);  // not inside the call
  ticks(1);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(rt().device().lastAlert(), "Thông báo: No network");
  EXPECT_TRUE(rt().device().openURL("https://example.org/page"));
  EXPECT_EQ(rt().device().lastURL(), "https://example.org/page");
  EXPECT_EQ(logsContaining("open url: https://example.org/page"), 1);
}

TEST_F(FilesTest, ResourcesResolveAgainstTheFolder) {
  auto dir = tempDir("files-res");
  std::filesystem::create_directories(dir + "/images");
  { std::ofstream(dir + "/images/a.txt") << "res"; }
  rt().files().setResourceDir(dir);
  EXPECT_EQ(rt().files().readResource("images/a.txt"), "res");
  EXPECT_TRUE(rt().files().resourceExists("images/a.txt"));
  EXPECT_FALSE(rt().files().resourceExists("images/b.txt"));
  // An absolute path comes back unchanged instead of being joined to the resource folder, and the
  // file need not exist.
  EXPECT_EQ(rt().files().resourcePath("/abs/x.png"), "/abs/x.png");
}
