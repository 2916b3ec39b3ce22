// Timed scenarios of the page in Chromium; figures are printed, not asserted:
// first paint of the real program's page beside a static page of the same
// files from a bare server, first paint and the WB hero in the embedded font
// on a scripted bridge, the embedded sizes, and event to screen.
import { after, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { startFakeBridge } from "./support/fake-bridge.mjs";
import { embeddedSizes, percentile, report } from "./support/figures.mjs";
import { openPage } from "./support/page-session.mjs";
import { DIST } from "./support/paths.mjs";
import { startProgram } from "./support/program.mjs";
import { sampleWorld } from "./support/sample-world.mjs";
import { startStaticServer } from "./support/static-server.mjs";

after(closeBrowser);

// In the page: when the WB hero stands drawn in the embedded font, and when
// each chunk of the event stream arrived.
function instrument() {
  window.__chunks = [];
  const read = ReadableStreamDefaultReader.prototype.read;
  ReadableStreamDefaultReader.prototype.read = function (...args) {
    return read.apply(this, args).then((r) => (window.__chunks.push(performance.timeOrigin + performance.now()), r));
  };
  const poll = () => {
    if (document.querySelector(".hero .num") && document.fonts.check('64px "Inter Variable"') && document.fonts.status === "loaded") {
      window.__heroAt = performance.now();
    } else requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
}

describe("page figures", () => {
  it("embedded sizes", () => {
    let total = 0;
    for (const { file, unpacked, brotli } of embeddedSizes(DIST)) {
      total += brotli;
      console.log(`embedded ${file}: ${unpacked} bytes unpacked, ${brotli} bytes brotli`);
    }
    console.log(`embedded all four: ${total} bytes brotli`);
  });

  it("first contentful paint: the real program beside a static page of the same files, 20 rounds", async () => {
    const program = await startProgram();
    const { handlers } = sampleWorld();
    const servers = {
      br: await startStaticServer(DIST, handlers, { coding: "br" }),
      gzip: await startStaticServer(DIST, handlers, { coding: "gzip" }),
      plain: await startStaticServer(DIST, handlers, { coding: "identity" }),
    };
    // The WebKitGTK window asks for gzip only; the page's requests here do the same.
    const gzipOnly = { "Accept-Encoding": "gzip, deflate" };
    const runs = [
      { name: "real program, brotli client", url: program.url },
      { name: "static page brotli-packed, brotli client", url: servers.br.url },
      { name: "real program, gzip-only client", url: program.url, headers: gzipOnly },
      { name: "static page gzip-packed, gzip-only client", url: servers.gzip.url, headers: gzipOnly },
      { name: "static page unpacked, gzip-only client", url: servers.plain.url, headers: gzipOnly },
    ];
    for (const run of runs) {
      run.session = await openPage(run.url);
      if (run.headers) await run.session.page.setExtraHTTPHeaders(run.headers);
      run.paint = [];
      run.scriptFirstByte = [];
      run.session.page.on("response", (r) => {
        if (r.url().endsWith(".js")) run.scriptCoding = r.headers()["content-encoding"] ?? "identity";
      });
    }
    // Rounds interleave the servers, each round starting one further along,
    // so the machine's moods and a place in the order fall on all alike.
    for (let i = 0; i < 20; i++) {
      for (let k = 0; k < runs.length; k++) {
        const run = runs[(i + k) % runs.length];
        const { page } = run.session;
        await page.reload();
        await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0);
        const [fcp, firstByte] = await page.evaluate(() => {
          const script = performance.getEntriesByType("resource").find((e) => e.name.endsWith(".js"));
          return [performance.getEntriesByName("first-contentful-paint")[0].startTime, script ? script.responseStart - script.requestStart : NaN];
        });
        run.paint.push(fcp);
        run.scriptFirstByte.push(firstByte);
      }
    }
    const median = (v) => percentile(v, 50);
    for (const run of runs) {
      report(`first contentful paint, ${run.name} (script sent as ${run.scriptCoding})`, run.paint);
      report(`  script request to first byte, ${run.name}`, run.scriptFirstByte);
    }
    const ratio = (a, b) => (median(runs[a].paint) / median(runs[b].paint)).toFixed(2);
    console.log(`first paint ratio, real program / static page, brotli client: ${ratio(0, 1)}x (goal <= 1.3x)`);
    console.log(`first paint ratio, real program / static page unpacked, gzip-only client: ${ratio(2, 4)}x`);
    console.log(`first paint ratio, gzip-packed / unpacked static page, gzip-only client: ${ratio(3, 4)}x`);
    for (const run of runs) await run.session.close();
    for (const server of Object.values(servers)) await server.close();
    await program.stop();
  });

  it("navigation to first contentful paint and to the WB hero, 20 loads", async () => {
    const world = sampleWorld();
    const bridge = await startFakeBridge(DIST, world.handlers);
    const s = await openPage(bridge.url);
    await s.page.addInitScript(instrument);
    const paint = [];
    const hero = [];
    for (let i = 0; i < 20; i++) {
      await s.page.reload();
      await s.page.waitForFunction(() => window.__heroAt !== undefined);
      const [fcp, heroAt] = await s.page.evaluate(() => [
        performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
        window.__heroAt,
      ]);
      paint.push(fcp);
      hero.push(heroAt);
    }
    report("navigation to first contentful paint", paint);
    report("navigation to WB hero in the embedded font", hero);
    await s.close();
    await bridge.close();
  });

  it("event to screen and print_manual to Печатаю…, 100 each", async () => {
    const world = sampleWorld();
    let bridge;
    world.handlers.print_manual = ({ cell }) => {
      bridge.emit("status", { marketplace: "wb", status: { kind: "queued", cell, title: "Печатаю…", detail: "", at: "" } });
      return null;
    };
    bridge = await startFakeBridge(DIST, world.handlers);
    const s = await openPage(bridge.url);
    await s.page.addInitScript(instrument);
    await s.page.reload();
    await s.page.waitForFunction(() => window.__heroAt !== undefined);
    // One frame after the hero shows the awaited cell: the frame that shows it.
    const shown = (cell) =>
      s.page.evaluate(
        (want) =>
          new Promise((resolve) => {
            const check = () => {
              if (document.querySelector(".hero .num")?.textContent === want) {
                requestAnimationFrame(() => resolve(performance.timeOrigin + performance.now()));
              } else requestAnimationFrame(check);
            };
            check();
          }),
        cell,
      );
    const fromArrival = [];
    const fromEmit = [];
    for (let i = 0; i < 100; i++) {
      const cell = `E${i}`;
      const waiting = shown(cell);
      const sent = performance.timeOrigin + performance.now();
      bridge.emit("status", { marketplace: "wb", status: { kind: "printed", cell, title: "Напечатано", detail: "", at: "" } });
      const frame = await waiting;
      const arrived = await s.page.evaluate(() => window.__chunks.at(-1));
      fromArrival.push(frame - arrived);
      fromEmit.push(frame - sent);
    }
    report('"status" event: arrival to frame', fromArrival);
    report('"status" event: emit to frame', fromEmit);
    const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
    const manual = [];
    for (let i = 0; i < 100; i++) {
      const cell = `M${i}`;
      await field.fill(cell);
      const waiting = shown(cell);
      const pressed = performance.timeOrigin + performance.now();
      await field.press("Enter");
      manual.push((await waiting) - pressed);
    }
    report("print_manual Enter to Печатаю… frame", manual);
    await s.close();
    await bridge.close();
  });
});
