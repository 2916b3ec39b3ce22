// A stand-in for the program's loopback bridge, for looking at the page's
// screens without a running program: serves the built page and answers
// commands from a table of handlers; `emit` pushes an event to the page.
import { readFileSync, existsSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";

// A handler that returns CUT ends the connection without an answer.
export const CUT = Symbol("cut");

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css", ".ttf": "font/ttf" };

export async function startFakeBridge(dist, handlers, token = "test-token") {
  const streams = new Set();
  let refuseStreams = false;
  let nextId = 1;
  const calls = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (req.method === "POST") {
      if (req.headers["x-morvane-token"] !== token) return res.writeHead(403).end();
      let body = "";
      for await (const chunk of req) body += chunk;
      const request = JSON.parse(body || "{}");
      res.setHeader("Content-Type", "application/json");
      if (url.pathname === "/listen") return res.end(JSON.stringify({ ok: nextId++ }));
      if (url.pathname === "/unlisten") return res.end(JSON.stringify({ ok: null }));
      calls.push(request);
      const handler = handlers[request.cmd];
      if (!handler) return res.end(JSON.stringify({ err: "not found" }));
      try {
        const result = await handler(request.args);
        if (result === CUT) return req.socket.destroy();
        return res.end(JSON.stringify({ ok: result ?? null }));
      } catch (failure) {
        return res.end(JSON.stringify({ err: String(failure) }));
      }
    }
    if (url.pathname === "/events") {
      if (req.headers["x-morvane-token"] !== token) return res.writeHead(403).end();
      if (refuseStreams) return res.writeHead(503).end();
      res.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-store" });
      res.write(": open\n\n");
      streams.add(res);
      req.on("close", () => streams.delete(res));
      return;
    }
    let path = normalize(decodeURIComponent(url.pathname)).replace(/^\/+/, "");
    if (!path || !existsSync(join(dist, path))) path = "index.html";
    res.writeHead(200, { "Content-Type": types[extname(path)] ?? "application/octet-stream" });
    res.end(readFileSync(join(dist, path)));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/#${token}`;
  return {
    url,
    calls,
    emit(event, payload) {
      for (const res of streams) res.write(`event: ${event}\ndata: ${JSON.stringify(payload)}\n\n`);
    },
    dropStreams() {
      for (const res of streams) res.destroy();
    },
    // While on, a new event stream is refused (the program seems gone).
    refuseStreams(on) {
      refuseStreams = on;
    },
    // Nothing listens at the address after this: the page's next connection is refused.
    close: () =>
      new Promise((resolve) => {
        for (const res of streams) res.destroy();
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}
