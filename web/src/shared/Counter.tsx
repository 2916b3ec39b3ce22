// A statistics counter. Until the first answer it shows that it is loading,
// and after a failed request that it has no number: a 0 there would read as
// "nothing today" while the rows may well exist.
import type { CSSProperties } from "react";

export const LOADING_SIGN = "…";
export const LOADING_TEXT = "Загружаю…";
export const NO_NUMBER_SIGN = "—";
export const NO_NUMBER_TEXT = "Нет данных";

// The counter's text: the number, the loading sign while none has come
// (undefined), or the dash when the request failed (null).
export function counterText(value: number | null | undefined): string {
  if (value === undefined) return LOADING_SIGN;
  return value === null ? NO_NUMBER_SIGN : String(value);
}

export function Counter({ value, style }: { value: number | null | undefined; style?: CSSProperties }) {
  if (value === undefined) {
    return (
      <b className="loading" aria-busy="true" title={LOADING_TEXT}>
        <span aria-hidden="true">{LOADING_SIGN}</span>
        <span className="visually-hidden">{LOADING_TEXT}</span>
      </b>
    );
  }
  if (value === null) {
    return (
      <b className="no-number" title={NO_NUMBER_TEXT}>
        <span aria-hidden="true">{NO_NUMBER_SIGN}</span>
        <span className="visually-hidden">{NO_NUMBER_TEXT}</span>
      </b>
    );
  }
  return <b style={style}>{counterText(value)}</b>;
}
