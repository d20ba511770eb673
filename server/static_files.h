#pragma once
// The browser version of the game, served as static files from one folder on the same origin as the game's
// scripts (so the page needs no cross-origin setup). Never a path outside that folder.

#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace lumora::server {

class Front;

// The content type of a file by its name's ending; "application/octet-stream" for one not known.
std::string contentTypeFor(const std::string& name);

// Fills res with the file under root that the request's path names ("/" is index.html): 200 with its type, its
// caching headers and its body (the gzip copy beside it when the browser takes gzip), 304 when the browser's
// copy is current, 404 for anything else: a path that leaves the folder, a hidden name, a folder, a link
// pointing outside.
void serveStaticFile(const std::string& root, const httplib::Request& req, httplib::Response& res);

// Adds the route, after every other, for the files under root.
void addStaticRoute(Front& front, const std::string& root);

}  // namespace lumora::server
