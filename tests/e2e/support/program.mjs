// The real program in a fresh test world (support/world.mjs) with simulated
// printers and the WB database fixture, and what the page's tests read of
// what it recorded.
import { execFileSync } from "node:child_process";
import { appendFileSync, existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { BUILD } from "./paths.mjs";
import { TestWorld, programPath, waitFor } from "./world.mjs";

export async function startProgram({ printers = ["Label Printer 203dpi"], niimbot = [], wbDatabase = true, settings } = {}) {
  const world = new TestWorld();
  // Stored settings to start with (v2_defaults keeps start-up from changing them).
  const first = settings ?? { mode: "windows", printer: printers[0] ?? "", autostart: false };
  world.writeJson(join(world.dataDir, "settings.json"), { v2_defaults: true, ...first });
  for (const dir of ["Downloads", "Desktop"]) mkdirSync(join(world.userProfile, dir), { recursive: true });
  const tool = (name, ...args) => execFileSync(join(BUILD, name), args, { env: world.env, encoding: "utf8" });
  for (const name of printers) tool("spooler", "add", name, "--dpi", "203");
  for (const { address, name } of niimbot) tool("ble_devices", "add", address, name);
  const wbPath = join(world.appData, "com.example", "wb_point_desktop", "wb_point_db.sqlite");
  if (wbDatabase) {
    mkdirSync(join(world.appData, "com.example", "wb_point_desktop"), { recursive: true });
    tool("wb_fixture", "write", wbPath);
  }
  await world.startProgram([]);
  const bridgeFile = join(world.platformDir, "bridge.json");
  await waitFor("the program's bridge", () => existsSync(bridgeFile));
  const bridge = JSON.parse(readFileSync(bridgeFile, "utf8"));
  const stored = () => JSON.parse(readFileSync(join(world.dataDir, "settings.json"), "utf8"));
  return {
    world,
    url: `${bridge.url}/#token=${bridge.token}`,
    downloads: join(world.userProfile, "Downloads"),
    desktop: join(world.userProfile, "Desktop"),
    tool,
    settings: stored,
    // Waits until the stored settings pass `check` (a file caught mid-write
    // counts as not yet).
    settingsUntil: (check, limitMs = 5000) =>
      waitFor("the stored settings", () => {
        try {
          return check(stored());
        } catch {
          return false;
        }
      }, limitMs),
    statsRows: () => world.statsRows(),
    // The spooled pages, oldest job first.
    spooledPages: () =>
      world
        .printedJobs()
        .sort((a, b) => Number(a.dir.split("/").at(-1)) - Number(b.dir.split("/").at(-1)))
        .flatMap((job) => readdirSync(job.dir).filter((f) => f.endsWith(".png")).map((f) => join(job.dir, f))),
    blePrinted: () => {
      const dir = join(world.platformDir, "ble", "printed");
      return existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith(".png")) : [];
    },
    // The keys back to back, as a fast scanner sends them: the tool's 10 ms
    // pause before each key grew past the hook's 50 ms gap on a loaded 2-core
    // machine, and the gap rule has tests of its own (tests/scan/).
    scan: (code) => {
      for (let typed = 1; ; typed++) {
        if (!scanSpread(tool("scanner", code, "--delay-ms", "0"), code) || typed === 10) return;
      }
    },
    // The addresses the program gave the default browser, oldest first (the
    // simulation records them in actions.log).
    browserAddresses: () => world.actions().filter((a) => a.action === "open_in_browser").map((a) => a.url),
    // A second launch: the running program shows its page again.
    launchAgain: () => execFileSync(programPath, [], { env: world.env, encoding: "utf8" }),
    async stop() {
      await world.stopProgram();
      world.remove();
    },
  };
}

// Each key waits for the hook to answer the one before, so a busy machine can
// call the hook with keys sent back to back further apart than the 50 ms that
// make one code; the keyboard's answer ("done N GAP") says how far. Such a
// scan is typed again, and said so here and in the run's list (scripts/test).
// Near the limit counts too (the hook takes its own time a little later), so
// a test that scans sets no repeat window (`duplicates` 0).
const SPREAD_MS = 40;
function scanSpread(answer, code) {
  const gap = Number(answer.trim().split(" ")[2]);
  if (!(gap > SPREAD_MS)) return false;
  const note = `scan ${code}: the machine spread its keys ${gap} ms apart; typed again`;
  console.log(note);
  if (process.env.MORVANE_SPREAD_SCANS) appendFileSync(process.env.MORVANE_SPREAD_SCANS, note + "\n");
  return true;
}

// The size in pixels of a PNG file.
export function pngSize(path) {
  const bytes = readFileSync(path);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}
