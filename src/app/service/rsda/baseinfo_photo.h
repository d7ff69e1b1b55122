#pragma once
// Personnel photos in the person folder (upFiles/person below the working folder), stored in
// `avatar` as "/upFiles/person/" + file name. A photo reference sent with a record is made a
// file whose name starts with the person's number: a data URL is written, an uploaded or
// another person's file is linked under the new name; the file it came from goes once no record
// names it any more.

#include <string>
#include <string_view>

#include "framework/dal/db.h"

namespace kv::service::rsda {

inline constexpr std::string_view kPersonFolder = "upFiles/person";
inline constexpr std::string_view kPersonUrl = "/upFiles/person/";

// The file-name form of a personnel number: every "/" and "\" made "_".
std::string FileNameOfBid(std::string_view bid);

// What one save does to the person folder.
struct PhotoChange {
  std::string path;     // the reference to store
  std::string created;  // a file made for this save (name in the person folder)
  std::string adopted;  // the file name it was made from
};

// Turns a submitted photo reference into the one to store (data URL, URL of this server, or a
// path). Returns "" and fills `change`, or the failure's text.
std::string ProcessImage(const std::string& ref, const std::string& bid, PhotoChange* change);

// After the record's write: when it failed, removes the file made for it, so the stored
// reference stays what it was; when it succeeded, removes the adopted name unless a record
// still names it.
void FinishPhotoChange(dal::Executor& db, const PhotoChange& change, bool saved);

// Removes the file of a stored photo path once no record names it. Only files inside the
// person folder go; "" when removed, gone already or still named, else the refusal.
std::string RemovePersonPhoto(dal::Executor& db, const std::string& avatar);

// "a//b/./c/../d" -> "a/b/d"; "\" counts as a separator; a rooted path stays rooted.
std::string CleanPath(std::string_view path);

}  // namespace kv::service::rsda
