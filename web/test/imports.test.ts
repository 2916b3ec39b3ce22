// The front end's import directions: bridge < state < shared < features
// (pages, settings, stats) < shell < the entry script. A folder imports only
// from its own folder and the ones below it; features never import the app
// shell nor one another.
import { readdirSync, readFileSync } from "node:fs";
import { join, posix } from "node:path";
import { describe, expect, it } from "vitest";

const ranks: Record<string, number> = { bridge: 0, state: 1, shared: 2, pages: 3, settings: 3, stats: 3, shell: 4, ".": 5 };

// Every relative import of every file, as paths under src/.
function imports(files: Record<string, string>): { from: string; to: string }[] {
  const found: { from: string; to: string }[] = [];
  for (const [file, text] of Object.entries(files)) {
    for (const match of text.matchAll(/(?:^|\n)\s*(?:import|export)[^"']*?["'](\.{1,2}\/[^"']+)["']/g)) {
      found.push({ from: file, to: posix.normalize(posix.join(posix.dirname(file), match[1]!)) });
    }
  }
  return found;
}

const folder = (path: string) => (path.includes("/") ? path.slice(0, path.indexOf("/")) : ".");

export function importProblems(files: Record<string, string>): string[] {
  const problems: string[] = [];
  for (const { from, to } of imports(files)) {
    const [a, b] = [folder(from), folder(to)];
    if (a === b || b === "style") continue;
    const [ra, rb] = [ranks[a], ranks[b]];
    if (ra === undefined || rb === undefined) problems.push(`${from} imports ${to}: folder not in the order`);
    else if (rb >= ra) problems.push(`${from} imports ${to}: ${b} is not below ${a}`);
  }
  return problems;
}

function sources(dir: string, under = ""): Record<string, string> {
  const out: Record<string, string> = {};
  for (const entry of readdirSync(join(dir, under), { withFileTypes: true })) {
    const path = under ? `${under}/${entry.name}` : entry.name;
    if (entry.isDirectory()) Object.assign(out, sources(dir, path));
    else if (/\.tsx?$/.test(entry.name)) out[path] = readFileSync(join(dir, path), "utf8");
  }
  return out;
}

describe("import directions", () => {
  it("hold in src/", () => {
    expect(importProblems(sources(join(__dirname, "../src")))).toEqual([]);
  });

  it.each([
    { name: "a feature importing the shell", file: "pages/A.tsx", imp: "../shell/AppShell", bad: true },
    { name: "a feature importing another feature", file: "stats/A.tsx", imp: "../settings/size", bad: true },
    { name: "the bridge importing the store", file: "bridge/a.ts", imp: "../state/store", bad: true },
    { name: "a feature importing shared", file: "pages/A.tsx", imp: "../shared/context", bad: false },
    { name: "the shell importing a feature", file: "shell/A.tsx", imp: "../pages/WbPage", bad: false },
    { name: "within one folder", file: "settings/A.tsx", imp: "./size", bad: false },
  ])("$name is named: $bad", ({ file, imp, bad }) => {
    const problems = importProblems({ [file]: `import { x } from "${imp}";\n` });
    expect(problems.length > 0).toBe(bad);
  });
});
