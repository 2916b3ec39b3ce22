// Today's three counters of one marketplace.
import { useStatsReport } from "../shared/stats-loader";
import { useShared } from "../shared/context";
import type { Marketplace } from "../bridge/types";

export function TodayCard({ marketplace }: { marketplace: Marketplace }) {
  const { invoke, statsTick, go } = useShared();
  const report = useStatsReport(invoke, "today", marketplace, statsTick);
  const summary = report?.summary;
  const tiles: [number, string][] = [
    [summary?.printed ?? 0, "напечатано"],
    [summary?.skipped ?? 0, "пропущено"],
    [summary?.notFound ?? 0, "не найдено"],
  ];
  return (
    <section className="card">
      <div className="row">
        <h2 className="grow">Сегодня</h2>
        <button type="button" className="btn ghost sm accent-text" onClick={() => go("stats")}>
          Вся статистика
        </button>
      </div>
      <div className="mini-stats">
        {tiles.map(([count, word]) => (
          <div key={word}>
            <b>{count}</b>
            <span className="xs muted">{word}</span>
          </div>
        ))}
      </div>
      {report?.error ? <div className="error-text xs">Статистика временно недоступна</div> : null}
    </section>
  );
}
