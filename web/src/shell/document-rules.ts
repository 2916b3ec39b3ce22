// The window behaves like a program, not a web page: the context menu only
// where text is typed. Selection is limited by the style sheet.

const textInputTypes = new Set(["text", "search", "url", "tel", "email", "password", "number", ""]);

export function allowsContextMenu(target: EventTarget | null): boolean {
  if (typeof HTMLTextAreaElement !== "undefined" && target instanceof HTMLTextAreaElement) return true;
  if (typeof HTMLInputElement !== "undefined" && target instanceof HTMLInputElement) {
    return textInputTypes.has(target.type);
  }
  return false;
}

export function installDocumentRules(doc: Document): void {
  doc.addEventListener("contextmenu", (event) => {
    if (!allowsContextMenu(event.target)) event.preventDefault();
  });
}
