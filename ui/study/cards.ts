// The two faces of a flashcard, from the engine.
import { engineOrNull, type CardFaces, type ReviewDirection } from '../engine/engine';

export type { CardFaces, ReviewDirection };

const EMPTY: CardFaces = { front: '', back: { reading: '', gloss: '', eng: '', ex: null } };

export function cardFaces(idx: number, direction: ReviewDirection): CardFaces {
  const faces = engineOrNull()?.cardFaces(idx, direction);
  return faces ?? EMPTY;
}
