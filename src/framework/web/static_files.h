#pragma once
// Serving files: the embedded browser application with its single-page fallback, and the
// upload folders.

#include <string>
#include <string_view>
#include <vector>

#include "framework/web/context.h"

namespace kv::web {

// The content type of a file name by its extension (case-insensitive second try);
// "application/octet-stream" when unknown.
std::string ContentTypeByExt(std::string_view name);

// The engine-wide front-end handler: paths beginning "/api/", "/upFiles/" or "/tempPic/" pass
// on; every other path is answered from the embedded files, falling back to index.html.
// A client that accepts gzip gets the build's ".gz" twin of a file as it is stored
// (Content-Encoding: gzip; nothing is compressed while answering), every file with a twin
// carries "Vary: Accept-Encoding". Files whose names carry the build's content hash
// ("static/js/index-AbC_12-x.js") are cached for a year as immutable; every other file (the
// start page and the single-page fallback among them) is "no-cache" with an ETag of its bytes,
// and If-None-Match with that ETag is answered 304.
void FrontendHandler(Context& c);

// The engine takes Accept-Encoding off every request before the library sees it (so that the
// library compresses nothing) and keeps the client's value under this name for the front end.
inline constexpr char kClientAcceptEncoding[] = "X-Kv-Client-Accept-Encoding";

// Whether an Accept-Encoding value accepts gzip: "gzip" or "x-gzip" with a q above 0, or "*"
// above 0 when gzip is not named.
bool AcceptsGzip(std::string_view acceptEncoding);

// Whether a path of the embedded files names a file of the build's content hash: below
// "static/", its name ending in "-" and eight hash characters before the extension.
bool IsHashedAsset(std::string_view path);

// Whether an If-None-Match value matches `etag` ("*", or one of a comma-separated list,
// weak ones compared by their opaque part).
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

// Answers GET/HEAD of `rel` ("/person/a.jpg") from `folder`. Traversal, backslashes, folders,
// symbolic links leading out of the folder and the first-level subfolders in `denied` answer
// 404 with no body. Files are sent with nosniff and a sandboxing policy so that an uploaded
// SVG or HTML file cannot run script on the application's origin.
void ServeUploadFile(Context& c, const std::string& folder, const std::string& rel,
                     const std::vector<std::string>& denied = {});

// Sends the regular file at the already resolved path `real` as `contentType`, with its length
// and modification time, honouring If-Modified-Since and a single byte range; 404 with no body
// when it is no readable regular file.
// The Content-Disposition value of a download named `fileName` (RFC 6266): the name quoted
// (quotes and backslashes escaped, control characters dropped) and again as
// filename*=UTF-8''<percent-encoded>, so that quotes, semicolons and Chinese names survive.
std::string AttachmentDisposition(std::string_view fileName);

void SendFile(Context& c, const std::string& real, const std::string& contentType);

// Resolves `rel` below `folder` without leaving it (symbolic links resolved on disk).
// Returns "" when the path is unsafe.
std::string ResolveInside(const std::string& folder, std::string_view rel);

}  // namespace kv::web
