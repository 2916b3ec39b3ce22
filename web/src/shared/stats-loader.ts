// useStatsReport: the statistics of one period and marketplace, asked
// again whenever either or the statistics tick changes. Only the answer to
// the newest request is applied, so a slow answer for an earlier selection
// cannot replace a newer one.
import { useEffect, useRef, useState } from "react";
import type { Invoke } from "../bridge/commands";
import type { Marketplace, Period, StatsReport } from "../bridge/types";

export const STATS_FAILED_TEXT = "Не удалось загрузить статистику";

export function failedReport(failure: unknown): StatsReport {
  return {
    summary: { all: 0, printed: 0, skipped: 0, notFound: 0, error: 0, repeat: 0, test: 0 },
    events: [],
    error: typeof failure === "string" ? failure : STATS_FAILED_TEXT,
  };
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

export function useStatsReport(invoke: Invoke, period: Period, marketplace: Marketplace, statsTick: number) {
  const [report, setReport] = useState<StatsReport | null>(null);
  const newest = useRef(new NewestOnly());
  useEffect(() => {
    void newest.current.run(
      () => loadStats(invoke, period, marketplace),
      setReport,
      (failure) => setReport(failedReport(failure)),
    );
  }, [invoke, period, marketplace, statsTick]);
  return report;
}
