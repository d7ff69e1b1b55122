#pragma once
// The configuration record read once from application.yaml before anything else runs.

#include <string>
#include <vector>

namespace kv::config {

struct Kvsoft {
  std::string name, version, copyright, domain;
  bool ssl = false;
  std::string upFilesPath, tempPath, tempPicPath;
};

struct Server {
  std::string host;
  int port = 0;
  std::string mode;
  // Connections one client address may hold at once (optional key `maxConnsPerClient`; 0 or
  // less: no cap). A browser opens six; this leaves room for several behind one address.
  int maxConnsPerClient = 64;
  // Peers whose X-Forwarded-For / X-Real-IP are believed (optional key `trustedProxies`;
  // absent: the loopback addresses).
  std::vector<std::string> trustedProxies = {"127.0.0.1", "::1"};
};

struct Mysql {
  std::string host;
  int port = 0;
  std::string database, username, password, charset;
  int maxIdleConns = 0;
  int maxOpenConns = 0;
};

struct Redis {
  std::string host;
  int port = 0;
  int database = 0;
  std::string password;
};

struct Token {
  std::string header, secret;
  int expireTime = 0;  // minutes
};

struct UserPassword {
  int maxRetryCount = 0;
  int lockTime = 0;  // minutes
};

struct User {
  UserPassword password;
  // Initial password of accounts created by a spreadsheet import (optional key `importPassword`).
  std::string importPassword;
};

// Optional deployment settings for the outside web services; absent means none is asked.
struct Services {
  std::vector<std::string> publicIpUrls;  // what-is-my-address services asked at start-up
  std::vector<std::string> geoUrls;       // geolocation services, tried in order
  std::string geoApiKey;
};

struct Config {
  Kvsoft kvsoft;
  Server server;
  Mysql mysql;
  Redis redis;
  Token token;
  User user;
  Services services;
};

// The loaded record; filled by Load before any other task exists, read-only afterwards.
extern Config Data;

// Parses YAML text into a record. Throws std::runtime_error with the decoder's message.
Config Parse(const std::string& yamlText);

// Finds application.yaml beside the executable, else in the working folder, and loads it into
// Data. On failure writes the message to stderr and exits with status 2.
void LoadOrExit();

// As LoadOrExit, but returns the failure text instead of exiting (empty on success).
std::string Load(const std::string& exeDir, const std::string& workDir);

}  // namespace kv::config
