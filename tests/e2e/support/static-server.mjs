// The floor of the page-paint benchmark: a bare server that holds the built
// files in memory, packed once the way a static file server keeps
// pre-compressed copies, and answers each request from there; commands get
// the sample world's answers. No token, no policy, no per-request work.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, relative } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { files } from "./figures.mjs";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf", ".woff2": "font/woff2" };

// `coding`: what a client that accepts it gets ("br", "gzip" or "identity").
export async function startStaticServer(dist, handlers, { coding = "br" } = {}) {
  const table = new Map();
  for (const path of files(dist)) {
    const plain = readFileSync(path);
    const packed =
      coding === "br" ? brotliCompressSync(plain, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } })
      : coding === "gzip" ? gzipSync(plain, { level: 9 })
      : null;
    table.set(`/${relative(dist, path)}`, { plain, packed, type: types[extname(path)] ?? "application/octet-stream" });
  }
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (req.method === "POST") {
      let body = "";
      for await (const chunk of req) body += chunk;
      const request = JSON.parse(body || "{}");
      res.setHeader("Content-Type", "application/json");
      if (url.pathname === "/listen") return res.end(JSON.stringify({ ok: 1 }));
      if (url.pathname !== "/invoke") return res.end(JSON.stringify({ ok: null }));
      const handler = handlers[request.cmd];
      return res.end(JSON.stringify(handler ? { ok: (await handler(request.args)) ?? null } : { err: "not found" }));
    }
    if (url.pathname === "/events") {
      res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store" });
      res.write(": open\n\n");
      return;
    }
    const file = table.get(url.pathname) ?? table.get("/index.html");
    const accepts = (req.headers["accept-encoding"] ?? "").split(",").map((s) => s.trim().split(";")[0]);
    const headers = { "Content-Type": file.type, "Cache-Control": "no-cache", Vary: "Accept-Encoding" };
    if (file.packed && accepts.includes(coding)) {
      res.writeHead(200, { ...headers, "Content-Encoding": coding, "Content-Length": file.packed.length });
      return res.end(file.packed);
    }
    res.writeHead(200, { ...headers, "Content-Length": file.plain.length });
    res.end(file.plain);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/#token=static`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}
