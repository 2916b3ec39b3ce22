// The wide card with the cell tile, the status line and its detail.
import type { ReactNode } from "react";
import { detailLine, isLongNumber, shownStatus, tileNumber } from "../shared/rules";
import { useShared } from "../shared/context";
import type { Marketplace } from "../bridge/types";

interface Props {
  marketplace: Marketplace;
  actions?: ReactNode;
  side?: ReactNode;
}

export function StatusHero({ marketplace, actions, side }: Props) {
  const { snap, connectionLost } = useShared();
  // While the program does not answer, its actions and switches would only fail.
  const { status, style } = shownStatus(snap, marketplace, connectionLost);
  const number = tileNumber(status);
  const ink = style ? { color: `var(${style.text})` } : undefined;
  return (
    <section className="card hero" aria-label={marketplace === "wb" ? "Статус Wildberries" : "Статус Ozon"}>
      <div className="tile" style={style ? { background: `var(${style.background})` } : undefined}>
        <div className="cap" style={ink}>
          ЯЧЕЙКА
        </div>
        <div className={"num" + (isLongNumber(number) ? " long" : "")} style={ink} title={number}>
          {number}
        </div>
      </div>
      <div className="hero-text grow">
        <div className="hero-title">
          <span className="dot lg" style={style ? { background: `var(${style.dot})` } : undefined} />
          <span>{status.title}</span>
        </div>
        <div className="small muted">{detailLine(status)}</div>
        {actions && !connectionLost ? <div className="row wrap">{actions}</div> : null}
      </div>
      {side && !connectionLost ? <div className="hero-side">{side}</div> : null}
    </section>
  );
}
