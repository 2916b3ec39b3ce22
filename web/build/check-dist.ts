// The program embeds exactly four files; anything else in the output is a
// build fault (a split chunk, a stray asset, an inline script).
import type { Plugin } from "vite";

const expected: { name: string; pattern: RegExp }[] = [
  { name: "index.html", pattern: /^index\.html$/ },
  { name: "the script bundle", pattern: /^assets\/index-[\w-]+\.js$/ },
  { name: "the style sheet", pattern: /^assets\/index-[\w-]+\.css$/ },
  { name: "the font", pattern: /^assets\/InterVariable-[\w-]+\.ttf$/ },
];

export function outputProblems(files: string[], html: string): string[] {
  const problems: string[] = [];
  for (const { name, pattern } of expected) {
    const count = files.filter((f) => pattern.test(f)).length;
    if (count !== 1) problems.push(`expected one file for ${name}, found ${count}`);
  }
  for (const f of files) {
    if (!expected.some(({ pattern }) => pattern.test(f))) problems.push(`unexpected output file ${f}`);
  }
  if (/<script(?![^>]*\bsrc=)[^>]*>/i.test(html)) problems.push("index.html holds an inline script");
  if (/<style[\s>]/i.test(html) || /\sstyle=/i.test(html)) problems.push("index.html holds an inline style");
  return problems;
}

export function checkDist(): Plugin {
  return {
    name: "morvane-check-dist",
    apply: "build",
    enforce: "post",
    writeBundle(_options, bundle) {
      const files = Object.keys(bundle).sort();
      const page = bundle["index.html"];
      const html = page && page.type === "asset" ? String(page.source) : "";
      const problems = outputProblems(files, html);
      if (problems.length) this.error(`front-end output is not the four embedded files: ${problems.join("; ")}`);
    },
  };
}
