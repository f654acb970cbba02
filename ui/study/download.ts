// Hands a CSV text to the web view as a file download.
export const CSV_FILE_NAME = 'morvena-anki.csv';
const URL_LIFETIME_MS = 5000;

export function downloadCsv(text: string, fileName: string = CSV_FILE_NAME): void {
  const blob = new Blob([text], { type: 'text/csv;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), URL_LIFETIME_MS);
}
