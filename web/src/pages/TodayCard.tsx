// Today's three counters of one marketplace.
import { Counter } from "../shared/Counter";
import { useStatsReport } from "../shared/stats-loader";
import { useShared } from "../shared/context";
import type { Marketplace } from "../bridge/types";

export function TodayCard({ marketplace }: { marketplace: Marketplace }) {
  const { invoke, statsTick, go } = useShared();
  const report = useStatsReport(invoke, "today", marketplace, statsTick);
  const summary = report?.summary;
  const tiles: [number | undefined, string][] = [
    [summary?.printed, "напечатано"],
    [summary?.skipped, "пропущено"],
    [summary?.notFound, "не найдено"],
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
            <Counter value={count} />
            <span className="xs muted">{word}</span>
          </div>
        ))}
      </div>
      {report?.error ? <div className="error-text xs">Статистика временно недоступна</div> : null}
    </section>
  );
}
