// A private world for one end-to-end test: the posix platform folder, a
// Windows-like user tree (APPDATA, LOCALAPPDATA, USERPROFILE, WINDIR with the
// label fonts) and a HOME of its own, so neither the program nor a browser
// touches the real user's files. The built program runs inside it.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const programPath = process.env.MORVANE_PROGRAM || path.join(sourceDir, "build", "morvane");

const LIBERATION = "/usr/share/fonts/truetype/liberation";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns a truthy value; throws after `limitMs`.
export async function waitFor(what, probe, limitMs = 30000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

export class TestWorld {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), "morvane-e2e-"));
    this.platformDir = path.join(this.root, "platform");
    this.home = path.join(this.root, "home");
    this.userProfile = path.join(this.root, "Users", "user");
    this.appData = path.join(this.userProfile, "AppData", "Roaming");
    this.localAppData = path.join(this.userProfile, "AppData", "Local");
    this.winDir = path.join(this.root, "Windows");
    this.dataDir = path.join(this.appData, "tarvik_tools", "morvane");
    for (const dir of [this.platformDir, this.home, this.appData, this.localAppData, path.join(this.winDir, "Fonts")])
      fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
    fs.copyFileSync(path.join(LIBERATION, "LiberationSans-Bold.ttf"), path.join(this.winDir, "Fonts", "arialbd.ttf"));
    fs.copyFileSync(path.join(LIBERATION, "LiberationSans-Regular.ttf"), path.join(this.winDir, "Fonts", "arial.ttf"));
    this.env = { ...process.env };
    for (const name of ["XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"]) delete this.env[name];
    Object.assign(this.env, {
      HOME: this.home,
      MORVANE_PLATFORM_DIR: this.platformDir,
      MORVANE_EXTENSION_SOURCE: sourceDir, // where restore finds ozon-extension/ without an installed copy
      APPDATA: this.appData,
      LOCALAPPDATA: this.localAppData,
      USERPROFILE: this.userProfile,
      WINDIR: this.winDir,
    });
  }

  writeJson(file, value) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(value));
  }

  // A simulated label printer and settings that print on it.
  addLabelPrinter(name = "Label 58", settings = {}) {
    this.writeJson(path.join(this.platformDir, "spooler", "printers.json"), { printers: [{ name }] });
    this.writeJson(path.join(this.dataDir, "settings.json"), {
      printer: name,
      mode: "windows",
      background: false,
      autostart: false,
      v2_defaults: true,
      ...settings,
    });
  }

  actions() {
    const file = path.join(this.platformDir, "actions.log");
    if (!fs.existsSync(file)) return [];
    return fs.readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
  }

  // The finished documents of the simulated spooler (a job.json being
  // rewritten at this moment counts as not finished yet).
  printedJobs() {
    const dir = path.join(this.platformDir, "spooler", "jobs");
    if (!fs.existsSync(dir)) return [];
    const jobs = [];
    for (const name of fs.readdirSync(dir)) {
      try {
        const job = JSON.parse(fs.readFileSync(path.join(dir, name, "job.json"), "utf8"));
        if (job.status === "completed") jobs.push({ ...job, dir: path.join(dir, name) });
      } catch {
        // not written yet
      }
    }
    return jobs;
  }

  // Rows of the statistics database, through the sqlite3 tool. The program
  // may be writing a row at that moment: the tool waits for its lock.
  statsRows(sql = "select * from events order by id") {
    const file = path.join(this.dataDir, "stats.sqlite");
    if (!fs.existsSync(file)) return [];
    const out = execFileSync("sqlite3", ["-json", "-readonly", "-cmd", ".timeout 10000", file, sql], { encoding: "utf8" });
    return out.trim() ? JSON.parse(out) : [];
  }

  // Starts the program (hidden, as autostart does) and waits for its event loop.
  async startProgram(args = ["--autostart"]) {
    const child = spawn(programPath, args, { env: this.env, stdio: ["ignore", "inherit", "inherit"] });
    const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
    this.program = { child, exited };
    await waitFor("the program's event loop", () => this.actions().some((a) => a.action === "shell" && a.do === "ready"));
    return this.program;
  }

  async stopProgram() {
    if (!this.program) return null;
    const { child, exited } = this.program;
    this.program = null;
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGINT");
    return exited;
  }

  remove() {
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}
