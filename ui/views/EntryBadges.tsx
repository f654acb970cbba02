// The level and "common" badges beside a headword, in the result row and the entry detail.
import type { DictionaryEntry } from '../dictionary/records';

// Weight 46 is the top band: the N5 words.
const COMMON_WEIGHT = 46;

export function EntryBadges({ entry }: { entry: DictionaryEntry }) {
  return (
    <>
      {entry.t && <span class="badge jlpt">{entry.t}</span>}
      {entry.w >= COMMON_WEIGHT && <span class="badge hot">常用</span>}
    </>
  );
}
