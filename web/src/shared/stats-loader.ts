// useStatsReport: the statistics of one period and marketplace, asked
// again whenever either or the statistics tick changes. Only the answer to
// the newest request is applied, so a slow answer for an earlier selection
// cannot replace a newer one.
import { useEffect, useRef, useState } from "react";
import type { Invoke } from "../bridge/commands";
import type { Marketplace, Period, StatsReport, StatsSummary } from "../bridge/types";

export const STATS_FAILED_TEXT = "Не удалось загрузить статистику";

// What a statistics view holds: nothing yet (null), the program's answer, or
// a failure, which has neither counters nor rows: a 0 or "no operations"
// there would read as a quiet day while the rows may well exist.
export type StatsShown = null | { report: StatsReport; error?: undefined } | { report?: undefined; error: string };

export function failedStats(failure: unknown): StatsShown {
  return { error: typeof failure === "string" ? failure : STATS_FAILED_TEXT };
}

// One counter of what is held: undefined while nothing has come, null for a
// failure (no number to show), else the answer's count.
export function counterOf(shown: StatsShown, key: keyof StatsSummary): number | null | undefined {
  if (!shown) return undefined;
  return shown.report ? shown.report.summary[key] : null;
}

// Sends one request per call; `apply` runs only for the newest one.
export class NewestOnly {
  private latest = 0;
  async run<T>(request: () => Promise<T>, apply: (value: T) => void, fail: (failure: unknown) => void) {
    const mine = ++this.latest;
    try {
      const value = await request();
      if (mine === this.latest) apply(value);
    } catch (failure) {
      if (mine === this.latest) fail(failure);
    }
  }
}

export function loadStats(invoke: Invoke, period: Period, marketplace: Marketplace): Promise<StatsReport> {
  return invoke("get_stats", { query: { period, marketplace } });
}

export function useStatsReport(invoke: Invoke, period: Period, marketplace: Marketplace, statsTick: number): StatsShown {
  const [shown, setShown] = useState<StatsShown>(null);
  const newest = useRef(new NewestOnly());
  useEffect(() => {
    void newest.current.run(
      () => loadStats(invoke, period, marketplace),
      (report) => setShown({ report }),
      (failure) => setShown(failedStats(failure)),
    );
  }, [invoke, period, marketplace, statsTick]);
  return shown;
}
