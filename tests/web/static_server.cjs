// The static server the browser tests load the build from: the build folder on a free port of
// 127.0.0.1, nothing outside it. Setting `server.newBuild` serves the service worker with a changed
// build stamp (a new build, without building one).
const fs = require("fs");
const http = require("http");
const path = require("path");

function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png" };
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.resolve(root, rel);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    // A "new build" without building: the service worker's build stamp changes.
    if (rel === "sw.js" && server.newBuild) res.end(fs.readFileSync(file, "utf8").replace(/const BUILD = "/, "$&new-"));
    else fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}

module.exports = { serve };
