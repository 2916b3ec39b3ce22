// A statistics counter. Until the first answer it shows that it is loading:
// a 0 there would read as "nothing today" while the rows are on their way.
import type { CSSProperties } from "react";

export const LOADING_SIGN = "…";
export const LOADING_TEXT = "Загружаю…";

// The counter's text: the number, or the loading sign while none has come.
export function counterText(value: number | undefined): string {
  return value === undefined ? LOADING_SIGN : String(value);
}

export function Counter({ value, style }: { value: number | undefined; style?: CSSProperties }) {
  if (value === undefined) {
    return (
      <b className="loading" aria-busy="true" title={LOADING_TEXT}>
        <span aria-hidden="true">{LOADING_SIGN}</span>
        <span className="visually-hidden">{LOADING_TEXT}</span>
      </b>
    );
  }
  return <b style={style}>{counterText(value)}</b>;
}
