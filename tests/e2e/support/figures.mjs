// Benchmark figures: medians and percentiles, printed for a person to read.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

export function report(name, values, unit = "ms") {
  const line = `${name}: median ${percentile(values, 50).toFixed(1)} ${unit}, p99 ${percentile(values, 99).toFixed(1)} ${unit} (n=${values.length})`;
  console.log(line);
  return line;
}

// Every file below a folder, at any depth.
export function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

// Each embedded file, unpacked and brotli-compressed as the program stores it.
export function embeddedSizes(dist) {
  return files(dist).map((path) => {
    const bytes = readFileSync(path);
    const packed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
    return { file: relative(dist, path), unpacked: bytes.length, brotli: packed.length };
  });
}
