// Today's three counters of one marketplace.
import { Counter } from "../shared/Counter";
import { counterOf, useStatsReport } from "../shared/stats-loader";
import { useShared } from "../shared/context";
import type { Marketplace, StatsSummary } from "../bridge/types";

const tiles: [keyof StatsSummary, string][] = [
  ["printed", "напечатано"],
  ["skipped", "пропущено"],
  ["notFound", "не найдено"],
];

export function TodayCard({ marketplace }: { marketplace: Marketplace }) {
  const { invoke, statsTick, go } = useShared();
  const shown = useStatsReport(invoke, "today", marketplace, statsTick);
  return (
    <section className="card">
      <div className="row">
        <h2 className="grow">Сегодня</h2>
        <button type="button" className="btn ghost sm accent-text" onClick={() => go("stats")}>
          Вся статистика
        </button>
      </div>
      <div className="mini-stats">
        {tiles.map(([key, word]) => (
          <div key={key}>
            <Counter value={counterOf(shown, key)} />
            <span className="xs muted">{word}</span>
          </div>
        ))}
      </div>
      {shown?.error ? <div className="error-text xs">Статистика временно недоступна</div> : null}
    </section>
  );
}
