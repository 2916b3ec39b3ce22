// The day's latest six operations of one marketplace.
import { LOADING_TEXT } from "../shared/Counter";
import { resultLabel } from "../shared/format";
import { recentPlace, rowTime } from "../shared/rules";
import { useStatsReport } from "../shared/stats-loader";
import { useShared } from "../shared/context";
import type { Marketplace } from "../bridge/types";

export function RecentOperationsCard({ marketplace }: { marketplace: Marketplace }) {
  const { invoke, statsTick, connectionLost } = useShared();
  const shown = useStatsReport(invoke, "today", marketplace, statsTick);
  const rows = shown?.report?.events ?? [];
  let body;
  if (!shown) body = <div className="empty">{LOADING_TEXT}</div>;
  // Opening the view again helps only a program that answers.
  else if (shown.error !== undefined)
    body = <div className="error-text">{"Не удалось загрузить операции." + (connectionLost ? "" : " Откройте раздел ещё раз.")}</div>;
  else if (!rows.length) body = <div className="empty">Сегодня ещё ничего не сканировали</div>;
  else
    body = rows.slice(0, 6).map((row, index) => {
      const label = resultLabel(row);
      return (
        <div className="oprow" key={index}>
          <span className="t">{rowTime(row.at)}</span>
          <span className="c">{recentPlace(row)}</span>
          <span className="r">
            <span className="dot" style={{ background: `var(${label.colour})` }} />
            {label.text}
          </span>
        </div>
      );
    });
  return (
    <section className="card">
      <h2>Последние операции</h2>
      <div>{body}</div>
    </section>
  );
}
