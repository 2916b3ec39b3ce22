// Round trip of one "ping" from the extension's service worker through the
// browser, the host relay and the program's pipe server, timed inside the
// worker: one-shot messages (the browser starts the host for each) and one
// long-lived port (one host for all). Prints the median and spread of 200.
// Beside each ping, before or after it in turn, its floor: the same ping to a
// bare host registered beside the program (build/bench_floor_echo_host,
// which answers it itself), and the per-ping ratio.
//
//   node bench/extension_ping.mjs        (needs build/morvane, build/bench_floor_echo_host
//                                         and tests/e2e's npm packages)
import fs from "node:fs";
import path from "node:path";

import { TestWorld } from "../tests/e2e/support/world.mjs";
import { launchWithExtension, NATIVE_HOST } from "../tests/e2e/support/browser.mjs";
import { BUILD } from "../tests/e2e/support/paths.mjs";
import { waitFor } from "../tests/e2e/support/world.mjs";

const COUNT = Number(process.env.PING_COUNT || 200);
const FLOOR_HOST = `${NATIVE_HOST}.bench_floor`;

const at = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const sortedCopy = (v) => [...v].sort((a, b) => a - b);

function summary(name, { times, floors, failures }) {
  const t = sortedCopy(times);
  const ratios = sortedCopy(times.map((x, i) => x / floors[i]));
  const above = ratios.filter((r) => r < 1).length;
  console.log(
    `${name.padEnd(18)} n=${times.length} median=${at(t, 0.5).toFixed(2)} ms p10=${at(t, 0.1).toFixed(2)} ms ` +
      `p90=${at(t, 0.9).toFixed(2)} ms max=${t[t.length - 1].toFixed(2)} ms not-connected=${failures}; ` +
      `floor median=${at(sortedCopy(floors), 0.5).toFixed(2)} ms, per ping ${at(ratios, 0.5).toFixed(2)}x ` +
      `(${ratios[0].toFixed(2)}x to ${ratios[ratios.length - 1].toFixed(2)}x)` +
      (above ? `; floor above the figure in ${above} of ${ratios.length}` : ""),
  );
}

// The bare host's manifest beside the program's own, for the same extension.
async function registerFloorHost(world) {
  const dir = path.join(world.home, ".config", "chromium", "NativeMessagingHosts");
  const own = path.join(dir, `${NATIVE_HOST}.json`);
  await waitFor("the program's host manifest", () => fs.existsSync(own));
  const manifest = JSON.parse(fs.readFileSync(own, "utf8"));
  manifest.name = FLOOR_HOST;
  manifest.path = path.join(BUILD, "bench_floor_echo_host");
  fs.writeFileSync(path.join(dir, `${FLOOR_HOST}.json`), JSON.stringify(manifest));
}

const world = new TestWorld();
let browser;
try {
  world.addLabelPrinter();
  await world.startProgram();
  await registerFloorHost(world);
  browser = await launchWithExtension(world);
  const { worker } = browser;
  // A port of each host in the worker, as the extension keeps one; the first
  // ping of each, which starts its host, is not counted.
  const port = await worker.evaluate(async ({ count, host, floorHost }) => {
    const open = (name) => {
      const native = chrome.runtime.connectNative(name);
      const waiting = new Map();
      native.onMessage.addListener((reply) => waiting.get(reply.replyTo)?.(reply));
      const ping = async (i) => {
        const t0 = performance.now();
        const reply = await new Promise((resolve) => {
          waiting.set(i, resolve);
          native.postMessage({ type: "ping", requestId: i });
        });
        return [performance.now() - t0, reply];
      };
      return { native, ping };
    };
    const program = open(host);
    const floor = open(floorHost);
    await program.ping(0);
    await floor.ping(0);
    const times = [];
    const floors = [];
    let failures = 0;
    for (let i = 1; i <= count; i++) {
      const floorFirst = i % 2 === 1;
      const before = floorFirst ? await floor.ping(i) : null;
      const [t, reply] = await program.ping(i);
      const [f] = before ?? (await floor.ping(i));
      times.push(t);
      floors.push(f);
      if (reply.status !== "connected") failures++;
    }
    program.native.disconnect();
    floor.native.disconnect();
    return { times, floors, failures };
  }, { count: COUNT, host: NATIVE_HOST, floorHost: FLOOR_HOST });

  const oneShot = await worker.evaluate(async ({ count, host, floorHost }) => {
    const ping = async (name, i) => {
      const t0 = performance.now();
      const reply = await chrome.runtime.sendNativeMessage(name, { type: "ping", requestId: i });
      return [performance.now() - t0, reply];
    };
    const times = [];
    const floors = [];
    let failures = 0;
    for (let i = 0; i < count; i++) {
      const floorFirst = i % 2 === 1;
      const before = floorFirst ? await ping(floorHost, i) : null;
      const [t, reply] = await ping(host, i);
      const [f] = before ?? (await ping(floorHost, i));
      times.push(t);
      floors.push(f);
      if (!reply || reply.status !== "connected") failures++;
    }
    return { times, floors, failures };
  }, { count: COUNT, host: NATIVE_HOST, floorHost: FLOOR_HOST });

  summary("long-lived port", port);
  summary("one-shot message", oneShot);
} finally {
  if (browser) await browser.context.close();
  await world.stopProgram();
  world.remove();
}
