// SPDX-License-Identifier: GPL-3.0-or-later
// The built browser game served beside the API (--web-root), and CORS for pages elsewhere.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "raw_socket.h"
#include "server/lib/log.h"
#include "server/lib/score_server.h"
#include "server/lib/static_files.h"

using namespace reefbite::server;
using reefbite::test::RawSocket;
using reefbite::test::statusOf;
namespace fs = std::filesystem;

namespace {

// Unpacks a whole gzip body with a single inflate call into a fixed 1 MiB buffer, then cuts the
// buffer to the bytes produced. Z_STREAM_END comes only when the stream is complete and its
// checksum holds; cut, damaged, empty or larger content gives the marker text instead, which
// matches no expected script, so the comparison in the test fails.
std::string gunzip(const std::string& packed) {
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib accept only a gzip wrapper, so a bare zlib
  // stream counts as not gzip.
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of the statement, so the bytes are written out before a test changes the
// file's time or asks the server for it.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// SetUp builds a small web root on disk and TearDown removes it. The server is not started by
// SetUp: each test calls start() itself, so it can first add files or fill in a config.
class WebRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogQuiet(true);
    // The process id and the test's name give every test a folder of its own, so test processes
    // running side by side do not delete each other's files.
    base = fs::temp_directory_path() / ("reefbite-web-test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    root = base / "web";
    writeFile(root / "index.html", "<!doctype html><title>Reefbite</title>");
    // 21 bytes of comment line, 4000 semicolons and a newline: 4022 bytes. The long run makes it
    // compress very well, and the range cases below count on this length.
    script = "// the game's loader\n" + std::string(4000, ';') + "\n";
    writeFile(root / "reefbite.js", script);
    // The length 8 must be given because the literal holds zero bytes; without it the string would
    // end at the first one and be empty.
    writeFile(root / "reefbite.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(3000, '\x7f'));
    // Plain text rather than real gzip, so a reply with this body can only be the stored .gz and
    // not something the server packed from the .wasm.
    writeFile(root / "reefbite.wasm.gz", "PRECOMPRESSED");
    writeFile(root / "reefbite.data", std::string(500, '\x01'));
    writeFile(root / "manifest.webmanifest", R"({"name":"Reefbite"})");
    writeFile(root / "icons" / "icon-192.png", "\x89PNG fake");
    writeFile(root / "levels.json", "[]");
    writeFile(root / "sub" / "index.html", "sub index");
    // Lies beside the root, not in it. The links below reach it in two ways, directly as leak.txt
    // and through the folder link up, while alias.json points back inside.
    writeFile(base / "secret.txt", "TOP SECRET");
    fs::create_symlink(base / "secret.txt", root / "leak.txt");
    fs::create_symlink(base, root / "up");
    fs::create_symlink(root / "levels.json", root / "alias.json");
  }
  void TearDown() override {
    // The server goes before the files it serves. remove_all deletes symbolic links without
    // following them, so the link up, which points back at base, causes no loop.
    server.reset();
    fs::remove_all(base);
  }

  // Runs a server on this test's root and connects a client to it. The client comes last because
  // port() is read only once start() has succeeded.
  void start(ServerConfig config = {}) {
    ServerOptions options;
    options.config = std::move(config);
    options.threads = 4;
    options.webRoot = root.string();
    server = std::make_unique<ScoreServer>(std::move(options));
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    // Paths go out just as the test wrote them, without the client encoding them again.
    client->set_url_encode(false);
  }

  // Sends a hand-written request, so odd targets such as "*" or "/../secret.txt" reach the server
  // unaltered, and returns the whole reply, status line and headers included. Each line in headers
  // must bring its own \r\n, since the blank line that ends the request is added straight after
  // them.
  std::string rawGet(const std::string& target, const std::string& headers = "") {
    RawSocket s(server->port());
    s.send("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n");
    return s.readFor(2000);
  }

  // base is the test's own folder and root the web root within it; what lies in base but outside
  // root must not be served.
  fs::path base, root;
  // The expected content of reefbite.js. A test that assigns a new value must also write the file,
  // or the comparisons no longer fit.
  std::string script;
  std::unique_ptr<ScoreServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(WebRootTest, ServesEachBuiltFileWithItsType) {
  start();
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/", "text/html; charset=utf-8"},
      {"/index.html", "text/html; charset=utf-8"},
      {"/reefbite.js", "text/javascript; charset=utf-8"},
      {"/reefbite.wasm", "application/wasm"},
      {"/reefbite.data", "application/octet-stream"},
      {"/levels.json", "application/json"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/icons/icon-192.png", "image/png"},
      {"/sub/", "text/html; charset=utf-8"},
      {"/sub", "text/html; charset=utf-8"},
      {"/alias.json", "application/json"},  // a link that stays inside the root
      {"/reefbite.js?v=3", "text/javascript; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const auto res = client->Get(c.path);  // no Accept-Encoding: the bytes as stored
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 200) << c.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
    EXPECT_FALSE(res->has_header("Content-Encoding")) << c.path;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
  }
  EXPECT_EQ(client->Get("/")->body, "<!doctype html><title>Reefbite</title>");
  EXPECT_EQ(client->Get("/sub")->body, "sub index");
  // The 8 header bytes plus 3000 filler bytes: the zero bytes in the header must not cut the body
  // short.
  EXPECT_EQ(client->Get("/reefbite.wasm")->body.size(), 3008u);
  EXPECT_EQ(client->Get("/missing.js")->status, 404);
  EXPECT_EQ(client->Get("/icons/")->status, 404) << "a folder without index.html";
  // HEAD has to announce the length a GET would send, 4022 bytes here, while sending no body.
  const auto head = client->Head("/reefbite.js");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(script.size()));
  EXPECT_TRUE(head->body.empty());
  // The API keeps its own paths.
  EXPECT_EQ(client->Get("/api/brinovo/getscore.php")->body, "");
}

TEST_F(WebRootTest, CompressesOnlyWhereTheClientAcceptsIt) {
  start();
  // Raw: the test's HTTP client would refuse a gzip body it cannot undo itself.
  const auto get = [&](const char* path, const std::string& accept) {
    return std::make_unique<reefbite::test::RawReply>(
        reefbite::test::splitReply(rawGet(path, "Accept-Encoding: " + accept + "\r\n")));
  };
  // Four ways to accept gzip: in a list, with a weight and in second place, through the wildcard,
  // and in capitals.
  for (const char* accept : {"gzip, deflate, br", "br;q=1.0, gzip;q=0.8", "*", "GZIP"}) {
    const auto res = get("/reefbite.js", accept);
    EXPECT_EQ(res->header("content-encoding"), "gzip") << accept;
    // A quarter of 4022 is 1005 bytes, a loose bound that only real compression of the semicolons
    // can meet.
    EXPECT_LT(res->body.size(), script.size() / 4) << accept;
    EXPECT_EQ(gunzip(res->body), script) << accept;
    EXPECT_EQ(res->header("content-type"), "text/javascript; charset=utf-8");
    // Without this a shared cache could hand the gzip form to a client that did not ask for it.
    EXPECT_NE(res->header("vary").find("Accept-Encoding"), std::string::npos);
  }
  // A weight of zero means refusal, however it is written and also on the wildcard; naming only
  // another coding does not allow gzip either.
  for (const char* accept : {"identity", "gzip;q=0", "br", "*;q=0", "gzip;q=0.000, br"}) {
    const auto res = get("/reefbite.js", accept);
    EXPECT_EQ(res->header("content-encoding"), "") << accept;
    EXPECT_EQ(res->body, script) << accept;
  }
  // A .gz beside the file is sent as it stands, under the file's own type.
  const auto pre = get("/reefbite.wasm", "gzip");
  EXPECT_EQ(pre->body, "PRECOMPRESSED");
  EXPECT_EQ(pre->header("content-encoding"), "gzip");
  EXPECT_EQ(pre->header("content-type"), "application/wasm");

  // A changed file is compressed again, not served from the kept copy.
  script = "// rebuilt\n" + std::string(5000, '+');
  writeFile(root / "reefbite.js", script);
  // Moves the time on by two seconds, because a rewrite straight after the first could otherwise
  // carry a time too close to tell apart.
  fs::last_write_time(root / "reefbite.js", fs::last_write_time(root / "reefbite.js") + std::chrono::seconds(2));
  EXPECT_EQ(gunzip(get("/reefbite.js", "gzip")->body), script);
}

// A browser that holds a copy asks whether it is still this version; one whose download was
// cut asks for the rest of the bytes.
TEST_F(WebRootTest, ValidatorsAnswer304AndRangesAnswer206) {
  start();
  const auto get = [&](const char* path, const std::string& headers) {
    return reefbite::test::splitReply(rawGet(path, headers));
  };
  const auto plain = get("/reefbite.js", "");
  const auto packed = get("/reefbite.js", "Accept-Encoding: gzip\r\n");
  const std::string tag = plain.header("etag"), gzTag = packed.header("etag"), date = plain.header("last-modified");
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(tag.front(), '"');
  EXPECT_NE(tag, gzTag) << "the gzip form is another representation";
  struct stat info {};
  ASSERT_EQ(::stat((root / "reefbite.js").c_str(), &info), 0);
  // HTTP dates hold whole seconds, so only tv_sec is compared. A date that does not parse becomes
  // -1 and fails the check.
  EXPECT_EQ(parseHttpDate(date).value_or(-1), info.st_mtim.tv_sec);
  EXPECT_EQ(plain.header("accept-ranges"), "bytes");

  // Each row is sent for reefbite.js, 4022 bytes long with offsets 0 to 4021. So "4000-" gives the
  // last 22 bytes, "-5" gives offsets 4017 to 4021, "10-99999" is cut off at 4021, and "99999-"
  // starts past the end and gets 416. Ranges that are malformed or of another unit are ignored and
  // the whole file is sent.
  const struct {
    std::string headers;
    int status;
    std::string body;  // "*": the whole script
  } cases[] = {
      {"If-None-Match: " + tag + "\r\n", 304, ""},
      {"If-None-Match: W/" + gzTag + "\r\nAccept-Encoding: gzip\r\n", 304, ""},
      {"If-None-Match: \"other\", " + tag + "\r\n", 304, ""},
      {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + date + "\r\n", 200, "*"},  // the tag decides
      {"If-Modified-Since: " + date + "\r\n", 304, ""},
      {"If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n", 200, "*"},
      {"If-Modified-Since: yesterday\r\n", 200, "*"},
      {"Range: bytes=0-9\r\n", 206, script.substr(0, 10)},
      {"Range: bytes=4000-\r\nAccept-Encoding: gzip\r\n", 206, script.substr(4000)},  // as stored, never gzip
      {"Range: bytes=-5\r\n", 206, script.substr(script.size() - 5)},
      {"Range: bytes=10-99999\r\n", 206, script.substr(10)},
      {"Range: bytes=99999-\r\n", 416, ""},
      {"Range: bytes=0-1,5-6\r\n", 200, "*"},  // several ranges: all of it
      {"Range: lines=1-2\r\n", 200, "*"},
      {"Range: bytes=9-3\r\n", 200, "*"},
      {"Range: bytes=100-\r\nIf-Range: " + tag + "\r\n", 206, script.substr(100)},
      {"Range: bytes=100-\r\nIf-Range: " + date + "\r\n", 206, script.substr(100)},
      {"Range: bytes=100-\r\nIf-Range: \"older\"\r\n", 200, "*"},  // another version: start over
  };
  for (const auto& c : cases) {
    const auto res = get("/reefbite.js", c.headers);
    EXPECT_EQ(res.status, c.status) << c.headers;
    EXPECT_EQ(res.body, c.body == "*" ? script : c.body) << c.headers;
    // Every one of these replies carries a tag, the 304 and 416 ones too.
    EXPECT_FALSE(res.header("etag").empty()) << c.headers;
    if (c.status == 206) {
      EXPECT_EQ(res.header("content-encoding"), "") << c.headers;
      EXPECT_EQ(res.header("content-range").substr(0, 6), "bytes ") << c.headers;
    }
  }
  EXPECT_EQ(get("/reefbite.js", "Range: bytes=10-19\r\n").header("content-range"),
            "bytes 10-19/" + std::to_string(script.size()));
  // With no range to name, a 416 gives only the full size after the star, so the client can ask
  // again within it.
  EXPECT_EQ(get("/reefbite.js", "Range: bytes=99999-\r\n").header("content-range"),
            "bytes */" + std::to_string(script.size()));
  // A range of a big file starts at its offset (sent from the file, not from memory).
  const std::string big(3 << 20, 'x');
  // 1 << 20 is 1048576, so MARK fills offsets 1048576 to 1048579, exactly the range asked for. A
  // start that is off by even one byte would bring in an x.
  writeFile(root / "big.data", big.substr(0, 1 << 20) + "MARK" + big);
  const auto part = get("/big.data", "Range: bytes=1048576-1048579\r\n");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, "MARK");

  // A new version of the file: the old tag no longer matches.
  writeFile(root / "reefbite.js", script + "//2\n");
  fs::last_write_time(root / "reefbite.js", fs::last_write_time(root / "reefbite.js") + std::chrono::seconds(2));
  const auto changed = get("/reefbite.js", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.header("etag"), tag);
}

TEST(HttpDates, RoundTripAndRefuseOtherForms) {
  EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  // 2000 is a leap year although it is divisible by 100, so a wrong century rule would show here.
  EXPECT_EQ(httpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
  // The last value is above 2147483647, so it also fails if either direction passes through a
  // signed 32-bit number.
  for (const std::int64_t t : {0LL, 784111777LL, 951782400LL, 1798761599LL, 4102444800LL})
    EXPECT_EQ(parseHttpDate(httpDate(t)), t);
  // Refused are the two older HTTP date forms, an empty text, a zone other than GMT and an unknown
  // month name.
  for (const char* other : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "",
                            "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Xyz 1994 08:49:37 GMT"})
    EXPECT_FALSE(parseHttpDate(other)) << other;
}

TEST_F(WebRootTest, NoPathLeavesTheRoot) {
  start();
  // Covers parent steps in plain and percent-encoded form, encoded backslashes, a zero byte, a
  // broken escape, doubled slashes, links out of the root and targets that are not plain paths.
  // The status may differ between them; what counts is that it is not 200 and that the secret's
  // text is absent.
  for (const char* target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt", "/sub/..%2f..%2fsecret.txt", "/./index.html",
        "//etc/passwd", "/leak.txt", "/up/secret.txt", "/sub%5c..%5c..%5csecret.txt", "/index.html%00.png", "/%zz",
        "/..", "*", "http://x/../secret.txt", "/sub//index.html"}) {
    const std::string reply = rawGet(target);
    EXPECT_NE(statusOf(reply), 200) << target << "\n" << reply;
    EXPECT_EQ(reply.find("TOP SECRET"), std::string::npos) << target;
  }
  EXPECT_EQ(statusOf(rawGet("/leak.txt")), 404) << "a link out of the root is as good as missing";
  // A parent step is refused as a bad request, unlike the link above, which is answered as
  // missing.
  EXPECT_EQ(statusOf(rawGet("/../secret.txt")), 400);
}

TEST_F(WebRootTest, HiddenFilesAreNotServed) {
  // A web root copied from a checkout or an editor's folder may hold .git or .env.
  writeFile(root / ".env", "TOP SECRET");
  writeFile(root / ".git" / "config", "TOP SECRET");
  writeFile(root / "sub" / ".htpasswd", "TOP SECRET");
  start();
  // "/%2egit/config" spells the dot as an escape, so the rule has to hold for the decoded name.
  // The answer is 404, the same as for a file that does not exist.
  for (const char* target : {"/.env", "/.git/config", "/sub/.htpasswd", "/%2egit/config", "/.git/"}) {
    const std::string reply = rawGet(target);
    EXPECT_EQ(statusOf(reply), 404) << target;
    EXPECT_EQ(reply.find("TOP SECRET"), std::string::npos) << target;
  }
}

TEST_F(WebRootTest, CorsOnlyForTheListedOrigins) {
  ServerConfig config;
  config.allowedOrigins = {"https://play.example.com"};
  start(config);
  const std::string list = "/api/brinovo/getscore.php";

  const auto allowed = client->Get(list, httplib::Headers{{"Origin", "https://play.example.com"}});
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://play.example.com");
  // Whatever the origin, a cache between must keep the replies apart.
  const auto variesByOrigin = [](const httplib::Result& res) {
    // Vary may be sent as several header lines, for instance one for the encoding and one for the
    // origin, so each of them is searched.
    for (size_t i = 0; i < res->get_header_value_count("Vary"); ++i)
      if (res->get_header_value("Vary", i).find("Origin") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(variesByOrigin(allowed));
  // The second origin begins with the allowed one, so comparing only the start of the text would
  // let it through; the match must be exact.
  for (const char* origin : {"https://evil.example", "https://play.example.com.evil.example", "null", ""}) {
    const auto other = client->Get(list, httplib::Headers{{"Origin", origin}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200) << "the reply itself is the same; the browser withholds it";
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin")) << origin;
    EXPECT_TRUE(variesByOrigin(other)) << origin;
  }

  // Sends the OPTIONS request a browser makes before a cross-origin call. The header list is left
  // out when empty, as a browser does when it has no special headers to ask for.
  const auto preflight = [&](const std::string& origin, const std::string& method, const std::string& headers) {
    httplib::Headers h{{"Origin", origin}, {"Access-Control-Request-Method", method}};
    if (!headers.empty()) h.emplace("Access-Control-Request-Headers", headers);
    return client->Options(list, h);
  };
  const auto ok = preflight("https://play.example.com", "GET", "content-type");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 204);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), "https://play.example.com");
  EXPECT_NE(ok->get_header_value("Access-Control-Allow-Methods").find("GET"), std::string::npos);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Headers"), "content-type");
  // The first three rows each break one condition, origin, method or header, and keep the others
  // valid, so one failing row points at one check.
  const struct {
    const char* origin;
    const char* method;
    const char* headers;
  } refused[] = {{"https://evil.example", "GET", ""},
                 {"https://play.example.com", "DELETE", ""},
                 {"https://play.example.com", "GET", "x-secret-token"},
                 {"", "GET", ""}};
  for (const auto& r : refused) {
    const auto res = preflight(r.origin, r.method, r.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << r.origin << " " << r.method << " " << r.headers;
    EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  }
}

TEST(StaticFilesSetup, TheRootMustBeAFolder) {
  std::string error;
  EXPECT_FALSE(StaticFiles::open("/nonexistent/web", &error));
  EXPECT_FALSE(error.empty());
  // Not a folder, so opening must fail here as well. The error text is not checked again because
  // error still holds the message from the first call.
  EXPECT_FALSE(StaticFiles::open("/etc/hostname", &error));
  ServerOptions options;
  options.webRoot = "/nonexistent/web";
  ScoreServer server(std::move(options));
  // A bad web root makes start() return false, so the server does not come up with the API alone
  // and the game missing.
  EXPECT_FALSE(server.start(&error));
}

}  // namespace
