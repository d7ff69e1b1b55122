#pragma once
// Pointing the private MySQL server's option file (my.ini) at the folder it lies in. Both forms
// work line by line: a key's blanks never reach into the next line, so no other line is lost.

#include <string>

namespace kv::dal {

// Every line that begins with `key` (no blank before it), optional blanks and "=" becomes
// "key = value"; the rest of the line, a carriage return included, is replaced.
std::string ReplaceIniLines(const std::string& text, const std::string& key,
                            const std::string& value);

// Every line made of optional blanks, `key`, optional blanks, "=" and optional blanks keeps
// that part as it is and gets `value` after it in place of the rest of the line.
std::string RewriteIniValue(const std::string& text, const std::string& key,
                            const std::string& value);

// `path` with every "\" turned into "/".
std::string ToSlash(std::string path);

// Rewrites basedir to the MySQL folder and datadir to its "data" subfolder (RewriteIniValue)
// and writes the file back (mode 0644) only when the text changed. Returns the failure text of
// the read or the write, empty on success.
std::string EnsureMysqlIni(const std::string& iniPath, const std::string& mysqlDir);

// Reads a whole file; returns the failure text ("open <path>: <reason>"), empty on success.
std::string ReadTextFile(const std::string& path, std::string& out);
// Writes a whole file, creating it with `mode` when absent; returns the failure text.
std::string WriteTextFile(const std::string& path, const std::string& text, unsigned mode);

}  // namespace kv::dal
