import { isPlainObject } from '../storage';
import { DEFAULT_PRICES } from './defaultPrices';
import type { ModelPrice, PriceTable } from './types';

// The price table the costs are worked out from: the shipped one until the
// user edits it in the settings window, then theirs, kept whole in local
// storage under "price_table".

export const PRICE_TABLE_KEY = 'price_table';

const PRICE_FIELDS = ['input', 'cachedInput', 'output', 'perMinute'] as const;

const isPrice = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** The fields of `value` that are prices; null when none is. */
function readPrice(value: unknown): ModelPrice | null {
  if (!isPlainObject(value)) return null;
  const price: ModelPrice = {};
  for (const field of PRICE_FIELDS) if (isPrice(value[field])) price[field] = value[field];
  return Object.keys(price).length > 0 ? price : null;
}

/** The table in force: the user's when stored and readable, else the shipped one. */
export function loadPriceTable(): PriceTable {
  try {
    const raw = localStorage.getItem(PRICE_TABLE_KEY);
    if (raw === null) return { ...DEFAULT_PRICES };
    const parsed: unknown = JSON.parse(raw);
    if (!isPlainObject(parsed)) throw new Error('the price table is not an object');
    const table: PriceTable = {};
    for (const [model, value] of Object.entries(parsed)) {
      const price = readPrice(value);
      if (model.trim() !== '' && price) table[model] = price;
    }
    return table;
  } catch (error) {
    console.error('Failed to load the price table from localStorage:', error);
    return { ...DEFAULT_PRICES };
  }
}

export function savePriceTable(table: PriceTable): void {
  localStorage.setItem(PRICE_TABLE_KEY, JSON.stringify(table));
}

/** Back to the shipped prices. */
export function resetPriceTable(): void {
  localStorage.removeItem(PRICE_TABLE_KEY);
}

/**
 * `text` as a price for the table: blank is no price (undefined), a number
 * of 0 or more is that price, anything else is refused (null).
 */
export function parsePriceInput(text: string): number | undefined | null {
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  const value = Number(trimmed);
  return /^\d*\.?\d+$|^\d+\.$/.test(trimmed) && isPrice(value) ? value : null;
}
