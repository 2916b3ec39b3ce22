// How a command fails, and the failure as the user reads it.

export const NO_ANSWER_TEXT = "Нет связи с программой";
// The program has ended: the page's address refuses connections.
export const PROGRAM_GONE_TEXT = "Программа закрыта";
// The one way back to a program that has ended or started again: its new
// address comes only from the program.
export const REOPEN_TEXT = "Откройте «Морвейн» снова из значка в трее.";

// A failure of the bridge: the back end's refusal or no answer at all. The
// message is the text the page shows.
export class BridgeError extends Error {}

// The back end refused the command; the message is its own text, word for word.
export class CommandRefused extends BridgeError {
  constructor(text: string) {
    super(text);
    this.name = "CommandRefused";
  }
}

// No answer at all: a refused or cut connection, or a reply not in the
// bridge's form. Engines word these differently; the page shows one text.
export class NoAnswer extends BridgeError {
  constructor() {
    super(NO_ANSWER_TEXT);
    this.name = "NoAnswer";
  }
}

// A failure as the user reads it: a text itself, else its message, else its
// text form.
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (typeof failure === "object" && failure !== null && "message" in failure) {
    return String((failure as { message: unknown }).message);
  }
  return String(failure);
}
