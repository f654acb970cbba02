// The two faces of a flashcard, from the engine.
import type { ExampleSentence } from '../dictionary/records';
import { engineOrNull } from '../engine/engine';

export type ReviewDirection = 'jc' | 'cj';

export interface CardFaces {
  front: string;
  back: { reading: string; gloss: string; eng: string; ex: ExampleSentence | null };
}

const EMPTY: CardFaces = { front: '', back: { reading: '', gloss: '', eng: '', ex: null } };

export function cardFaces(idx: number, direction: ReviewDirection): CardFaces {
  const faces = engineOrNull()?.cardFaces(idx, direction) as CardFaces | null | undefined;
  return faces ?? EMPTY;
}
