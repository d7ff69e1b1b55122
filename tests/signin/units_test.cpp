// Building blocks of sign-in that need no server: the User-Agent names, bcrypt, session ids,
// token signing and parsing, and the captcha picture with its answer store.

#include <crypt.h>
#include <gd.h>
#include <gtest/gtest.h>
#include <jwt.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "app/token/jwt.h"
#include "common/base64/base64.h"
#include "common/captcha/captcha.h"
#include "common/ip-address/user_agent.h"
#include "common/password/password.h"
#include "common/uuid/uuid.h"

namespace {

using kv::ipaddress::ParseSessionUserAgent;

// The tests run against the real library functions and swap in a fake only for the random source
// and the captcha's store. The token tests build their input from one set of claims and one fixed
// clock value, then change a single thing per case. The random source is a process-wide hook, so a
// test that installs the failing one has to put the default back before it goes on. The captcha
// tests keep a shared handle on the in-memory store, through which they read the drawn answer and
// switch failures on and off.
struct UaCase {
  const char* ua;
  const char* os;
  const char* browser;
};

TEST(UserAgent, Table) {
  const UaCase cases[] = {
      // Windows, Edge ahead of Chrome (an Edge UA also names Chrome/ and Safari/).
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0",
       "Windows", "Edge"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36",
       "Windows", "Chrome"},
      // A Chromium-based Opera carries Chrome/ and is named Chrome.
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/119.0.0.0 Safari/537.36 OPR/105.0.0.0",
       "Windows", "Chrome"},
      {"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.12.388 Version/12.16", "Windows", "Opera"},
      {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "Linux",
       "Firefox"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Version/17.1 Safari/605.1.15",
       "Mac OS", "Safari"},
      // An iPhone names "Mac OS X" too and the Mac rule comes first.
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
       "Gecko) Version/17.1 Mobile/15E148 Safari/604.1",
       "Mac OS", "Safari"},
      {"Mozilla/5.0 (iPad; CPU OS 12_0) Mobile/15A372", "iOS", "未知"},
      {"MyApp/1.0 (iOS 17.1)", "iOS", "未知"},
      // Android contains Linux and is still named Android.
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Mobile Safari/537.36",
       "Android", "Chrome"},
      {"Mozilla/5.0 (Android 14; Mobile; rv:121.0) Gecko/121.0 Firefox/121.0", "Android",
       "Firefox"},
      // Matching is case-sensitive.
      {"mozilla (windows nt; linux) chrome/1 firefox/1 safari/1", "未知", "未知"},
      {"curl/8.4.0", "未知", "未知"},
      {"", "未知", "未知"},
  };
  // The agent string is streamed into each failure, so a wrong row names itself, and EXPECT lets
  // the remaining rows run.
  for (const auto& c : cases) {
    auto got = ParseSessionUserAgent(c.ua);
    EXPECT_EQ(got.os, c.os) << c.ua;
    EXPECT_EQ(got.browser, c.browser) << c.ua;
  }
}

TEST(Password, GenerateAndVerify) {
  std::string h = kv::password::Generate("s3cret!");
  // A bcrypt string has 60 characters: 7 for "$2b$10$", 22 for the salt and 31 for the digest.
  ASSERT_EQ(h.size(), 60u);
  EXPECT_EQ(h.substr(0, 7), "$2b$10$");
  EXPECT_TRUE(kv::password::Verify(h, "s3cret!"));
  EXPECT_FALSE(kv::password::Verify(h, "s3cret"));
  EXPECT_FALSE(kv::password::Verify(h, ""));
  // Every hash has its own salt.
  EXPECT_NE(h, kv::password::Generate("s3cret!"));
}

TEST(Password, LengthLimitIsNotTruncation) {
  std::string p72(72, 'a');
  std::string h = kv::password::Generate(p72);
  // Generate reports a refusal as an empty string, so this shows that 72 bytes, the longest length
  // allowed, is still hashed.
  ASSERT_FALSE(h.empty());
  EXPECT_TRUE(kv::password::Verify(h, p72));
  // bcrypt would read only the first 72 bytes; a longer password never matches.
  EXPECT_FALSE(kv::password::Verify(h, p72 + "b"));
  EXPECT_EQ(kv::password::Generate(std::string(73, 'a')), "");
  // A NUL would end the C string early: "ab\0cd" must not be the password "ab".
  std::string withNul("ab\0cd", 5);
  // The explicit length 5 keeps all of a, b, NUL, c, d; built from the bare literal, the string
  // would stop after "ab" and the test would check nothing.
  EXPECT_EQ(kv::password::Generate(withNul), "");
  EXPECT_FALSE(kv::password::Verify(kv::password::Generate("ab"), withNul));
}

TEST(Password, ForeignAndNonBcryptHashes) {
  // A published $2a$ vector made by another implementation.
  EXPECT_TRUE(
      kv::password::Verify("$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", "U*U"));
  // libxcrypt would happily check an MD5-crypt or DES hash; a stored password is bcrypt only.
  crypt_data data{};
  // crypt_r returns a pointer into data, which must be zeroed before its first use; the
  // std::string takes a copy.
  std::string md5 = crypt_r("pw", "$1$saltsalt$", &data);
  // Proves that a real MD5-crypt hash was made. Otherwise the refusal below could come from a
  // crypt_r failure text instead of from the scheme.
  ASSERT_EQ(md5.substr(0, 3), "$1$");
  EXPECT_FALSE(kv::password::Verify(md5, "pw"));
  // A password stored as plain text must not match itself.
  EXPECT_FALSE(kv::password::Verify("pw", "pw"));
  EXPECT_FALSE(kv::password::Verify("", ""));
  std::string h = kv::password::Generate("pw");
  // One character short of the full 60, with an intact prefix and the right password: a truncated
  // hash is refused.
  EXPECT_FALSE(kv::password::Verify(h.substr(0, 59), "pw"));
}

TEST(Uuid, FormAndVersion) {
  // The third group must start with 4, the version, and the fourth with 8, 9, a or b, which are
  // the hex digits whose top two bits are 10, the variant. Capital letters do not match.
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    auto id = kv::uuid::New();
    ASSERT_TRUE(id);
    ASSERT_TRUE(std::regex_match(*id, form)) << *id;
    seen.insert(*id);
  }
  // A set drops duplicates, so one repeated id would leave 1999 here.
  EXPECT_EQ(seen.size(), 2000u);
}

// Leaves the buffer unfilled and reports failure. The error text is optional, hence the null
// check.
bool FailingSource(void*, std::size_t, std::string* error) {
  if (error) *error = "读取随机数失败: test";
  return false;
}

TEST(Uuid, FailingRandomSourceGivesNoId) {
  kv::uuid::SetRandomSource(FailingSource);
  std::string err;
  auto id = kv::uuid::New(&err);
  auto cid = kv::captcha::RandomId();
  // The default source comes back before the results are checked. Both ids were drawn while the
  // failing source was in place, and the last expectation shows that nullptr really restores a
  // working one.
  kv::uuid::SetRandomSource(nullptr);
  EXPECT_FALSE(id);
  EXPECT_FALSE(cid);
  EXPECT_NE(err, "");
  EXPECT_TRUE(kv::uuid::New());
}

TEST(Base64, RoundTripAndRejects) {
  // The inputs cover two, one and no padding characters. The bytes fb ff split into the six-bit
  // values 62, 63 and 60, giving "+/8="; 62 and 63 are the two characters that the URL alphabet
  // replaces, hence "-_8" below.
  const std::map<std::string, std::string> std_vectors = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const auto& [in, out] : std_vectors) {
    EXPECT_EQ(kv::base64::Encode(in), out);
    std::string url = kv::base64::EncodeUrl(in);
    EXPECT_EQ(url.find('='), std::string::npos);
    // The "?" fallback equals none of the inputs, so a failed decode cannot pass for the empty
    // string.
    EXPECT_EQ(kv::base64::DecodeUrl(url).value_or("?"), in);
  }
  EXPECT_EQ(kv::base64::EncodeUrl("\xfb\xff"), "-_8");
  EXPECT_FALSE(kv::base64::DecodeUrl("ab+c"));
  // Five characters are one full group of four plus a single one, whose 6 bits cannot make a byte.
  EXPECT_FALSE(kv::base64::DecodeUrl("abcde"));
}

using kv::token::ParseHS256;
using kv::token::ParseStatus;
using kv::token::SignHS256;
using kv::token::SysUserClaim;

// Passed to the parser as the current time, so that the results do not depend on when the test
// runs.
constexpr std::int64_t kNow = 1700000000;

// Returns a fresh object each time, so a test can change one field without touching the others.
// ExpiresAt stays unset, which makes a token without an expiry.
SysUserClaim Claims() {
  SysUserClaim c;
  c.Uuid = "0b6b2f7e-4f5c-4b0a-9d7e-1c2b3a4d5e6f";
  c.Issuer = "velmora";
  c.NotBefore = kNow;
  c.IssuedAt = kNow;
  return c;
}

// Encodes the header and payload but appends sig exactly as given; no signature is computed.
std::string Unsigned(const std::string& header, const std::string& payload, const char* sig) {
  return kv::base64::EncodeUrl(header) + "." + kv::base64::EncodeUrl(payload) + "." + sig;
}

TEST(Jwt, SignAndParse) {
  auto tok = SignHS256(Claims(), "k1");
  ASSERT_TRUE(tok);
  // The current time equals both nbf and iat here, so a token is already valid in the very second
  // it is issued.
  auto r = ParseHS256(*tok, "k1", kNow);
  ASSERT_EQ(r.status, ParseStatus::kOk);
  EXPECT_EQ(r.claims.Uuid, Claims().Uuid);
  EXPECT_EQ(r.claims.Issuer, "velmora");
  EXPECT_EQ(r.claims.NotBefore.value_or(0), kNow);
  EXPECT_FALSE(r.claims.ExpiresAt);
  // The payload carries exactly the four claims.
  auto dot = tok->find('.');
  // The payload lies between the first and the last dot. For "aa.bbb.c" these are at 2 and 6, so 6
  // - 2 - 1 = 3 characters are taken from position 3.
  auto payload = kv::base64::DecodeUrl(tok->substr(dot + 1, tok->rfind('.') - dot - 1));
  ASSERT_TRUE(payload);
  for (const char* k : {"\"uuid\"", "\"iss\"", "\"nbf\"", "\"iat\""}) {
    EXPECT_NE(payload->find(k), std::string::npos) << *payload;
  }
  EXPECT_EQ(payload->find("\"exp\""), std::string::npos);
}

TEST(Jwt, Refusals) {
  auto good = *SignHS256(Claims(), "k1");
  auto later = Claims();
  later.NotBefore = kNow + 60;
  auto issuedLater = Claims();
  issuedLater.IssuedAt = kNow + 60;
  auto expired = Claims();
  // An expiry equal to the current time already counts as expired.
  expired.ExpiresAt = kNow;

  jwt_t* j = nullptr;
  ASSERT_EQ(jwt_new(&j), 0);
  // Uses the same secret as the good token, so the refusal of this one can only come from its
  // algorithm.
  jwt_set_alg(j, JWT_ALG_HS512, reinterpret_cast<const unsigned char*>("k1"), 2);
  jwt_add_grants_json(j, Claims().ToJson().c_str());
  char* hs512 = jwt_encode_str(j);
  // Copied before the free below, because jwt_encode_str hands over a heap string that the caller
  // must release.
  std::string hs512Token(hs512);
  free(hs512);
  jwt_free(j);

  const std::string header = R"({"alg":"HS256","typ":"JWT"})";
  // The rows also fix which status wins when several things are wrong. A payload that cannot be
  // read gives kMalformed even with a bogus signature, and a future nbf gives kNotValidYet even
  // with the wrong secret. A future iat, by contrast, is plain kInvalid.
  const struct {
    const char* what;
    std::string token;
    std::string key;
    ParseStatus want;
  } cases[] = {
      {"three random words", "alpha.beta.gamma", "k1", ParseStatus::kMalformed},
      {"two parts", good.substr(0, good.rfind('.')), "k1", ParseStatus::kMalformed},
      {"four parts", good + ".x", "k1", ParseStatus::kMalformed},
      {"empty", "", "k1", ParseStatus::kMalformed},
      {"payload not JSON", Unsigned(header, "nope", "c2ln"), "k1", ParseStatus::kMalformed},
      {"nbf of the wrong type", Unsigned(header, R"({"uuid":"x","nbf":"soon"})", "c2ln"), "k1",
       ParseStatus::kMalformed},
      {"other secret", good, "k2", ParseStatus::kInvalid},
      {"tampered payload",
       good.substr(0, good.find('.') + 1) +
           kv::base64::EncodeUrl(R"({"uuid":"other","iss":"velmora"})") +
           good.substr(good.rfind('.')),
       "k1", ParseStatus::kInvalid},
      {"not yet valid", *SignHS256(later, "k1"), "k1", ParseStatus::kNotValidYet},
      {"not yet valid and wrong secret", *SignHS256(later, "k1"), "k2", ParseStatus::kNotValidYet},
      {"issued in the future", *SignHS256(issuedLater, "k1"), "k1", ParseStatus::kInvalid},
      {"expired", *SignHS256(expired, "k1"), "k1", ParseStatus::kInvalid},
      {"alg none", Unsigned(R"({"alg":"none","typ":"JWT"})", Claims().ToJson(), ""), "k1",
       ParseStatus::kInvalid},
      {"HS512", hs512Token, "k1", ParseStatus::kInvalid},
      {"empty key", good, "", ParseStatus::kInvalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseHS256(c.token, c.key, kNow).status, c.want) << c.what;
  }
}

TEST(Jwt, EmptyKeyIsNotSigned) {
  std::string err;
  EXPECT_FALSE(SignHS256(Claims(), "", &err));
  EXPECT_NE(err, "");
}

TEST(Jwt, ForeignToken) {
  // A published HS256 example made by another implementation.
  const std::string tok =
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwia"
      "WF0IjoxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
  auto r = ParseHS256(tok, "your-256-bit-secret", kNow);
  EXPECT_EQ(r.status, ParseStatus::kOk);
  EXPECT_EQ(r.claims.Subject, "1234567890");
  EXPECT_EQ(r.claims.IssuedAt.value_or(0), 1516239022);
  // Only the case of the last letter of the secret differs.
  EXPECT_EQ(ParseHS256(tok, "your-256-bit-secreT", kNow).status, ParseStatus::kInvalid);
}

// Set returns an error text, empty on success. Get answers "" both for a missing id and while
// down; Read tells these apart through its flag.
class MemoryStore : public kv::captcha::Store {
 public:
  std::string Set(const std::string& id, const std::string& answer) override {
    // Returns before the insert, so a refused answer leaves the map unchanged.
    if (failSet) return "store down";
    answers[id] = answer;
    return "";
  }
  std::string Read(const std::string& id, bool clear, bool& unavailable) override {
    unavailable = down;
    return down ? "" : Get(id, clear);
  }
  std::string Get(const std::string& id, bool clear) override {
    if (down) return "";
    auto it = answers.find(id);
    if (it == answers.end()) return "";
    // Copied first, since erasing the entry invalidates the iterator.
    std::string v = it->second;
    if (clear) answers.erase(it);
    return v;
  }
  std::map<std::string, std::string> answers;
  bool failSet = false;
  bool down = false;  // reads fail as an unreachable store's do
};

TEST(Captcha, PictureIsAPngOfTheSize) {
  auto png = kv::captcha::DrawDigits("0472", {});
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 8u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  gdImagePtr im = gdImageCreateFromPngPtr(static_cast<int>(png->size()), png->data());
  // Must stop the test on null, as the size macros below dereference the image.
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(gdImageSX(im), 120);
  EXPECT_EQ(gdImageSY(im), 50);
  gdImageDestroy(im);
}

TEST(Captcha, GenerateStoresAnswerAndVerifyConsumesIt) {
  auto store = std::make_shared<MemoryStore>();
  kv::captcha::Captcha c(store);
  auto [id, img] = c.Generate();
  ASSERT_EQ(id.size(), 20u);
  EXPECT_TRUE(std::regex_match(id, std::regex("^[A-Za-z0-9]{20}$")));
  ASSERT_EQ(img.rfind(kv::captcha::kDataUrlPrefix, 0), 0u);
  // Checked before the lookup below, because operator[] would insert an empty answer for a missing
  // id.
  ASSERT_EQ(store->answers.count(id), 1u);
  std::string answer = store->answers[id];
  EXPECT_TRUE(std::regex_match(answer, std::regex("^[0-9]{4}$")));

  // The store's own check is exact; the login's check trims.
  EXPECT_FALSE(store->Verify(id, " " + answer + " ", false));
  // The check above passed false for clear, so the answer is still there; this one removes it.
  EXPECT_TRUE(c.Verify(id, " " + answer + "\t", true));
  EXPECT_FALSE(c.Verify(id, answer, true)) << "an answer serves one attempt";

  auto [id2, img2] = c.Generate();
  // A wrong attempt uses up the answer too, so the next line fails whatever it sends.
  EXPECT_FALSE(c.Verify(id2, "x", true));
  EXPECT_FALSE(c.Verify(id2, store->answers.count(id2) ? store->answers[id2] : "", true));
  // A missing answer reads as "", which must not match an empty input.
  EXPECT_FALSE(c.Verify("unknown", "", true));
}

TEST(Captcha, FailuresGiveEmptyTexts) {
  auto store = std::make_shared<MemoryStore>();
  store->failSet = true;
  kv::captcha::Captcha c(store);
  bool unavailable = false;
  auto [id, img] = c.Generate(&unavailable);
  EXPECT_EQ(id, "");
  EXPECT_EQ(img, "");
  EXPECT_TRUE(unavailable) << "the store refused the answer";

  store->failSet = false;
  // The store accepts writes again, so only the random source can fail now. The flag is still true
  // from the first call, so the check below also shows that Generate resets it.
  kv::uuid::SetRandomSource(FailingSource);
  auto [id2, img2] = c.Generate(&unavailable);
  kv::uuid::SetRandomSource(nullptr);
  EXPECT_EQ(id2, "");
  EXPECT_EQ(img2, "");
  EXPECT_FALSE(unavailable) << "a random source failure is no store failure";
  EXPECT_TRUE(store->answers.empty());
}

// An unreachable store is told apart from a missing or wrong answer.
TEST(Captcha, VerifyTellsAnUnreachableStoreFromAWrongAnswer) {
  auto store = std::make_shared<MemoryStore>();
  kv::captcha::Captcha c(store);
  auto [id, img] = c.Generate();
  const std::string answer = store->answers[id];
  // Starts as true so that the false below must have been written by Verify.
  bool unavailable = true;
  EXPECT_FALSE(c.Verify("unknown", answer, true, &unavailable));
  EXPECT_FALSE(unavailable);
  store->down = true;
  EXPECT_FALSE(c.Verify(id, answer, true, &unavailable));
  EXPECT_TRUE(unavailable);
  store->down = false;
  EXPECT_TRUE(c.Verify(id, answer, true, &unavailable)) << "nothing was consumed while down";
  EXPECT_FALSE(unavailable);
}

}  // namespace
