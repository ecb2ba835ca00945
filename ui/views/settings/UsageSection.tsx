import { Coins, RotateCcw, Trash2 } from 'lucide-react';
import { useMemo, useState } from 'react';

import { loadChatHistory } from '../../core/conversations';
import {
  formatCost,
  loadPriceTable,
  loadTranscriptionUsage,
  monthToDate,
  parsePriceInput,
  resetPriceTable,
  savePriceTable,
  type ModelPrice,
  type PriceTable,
} from '../../core/usage';

const COLUMNS: { field: keyof ModelPrice; label: string }[] = [
  { field: 'input', label: 'Input' },
  { field: 'cachedInput', label: 'Cached input' },
  { field: 'output', label: 'Output' },
  { field: 'perMinute', label: 'Per minute' },
];

const minutes = (value: number) =>
  `${value.toLocaleString('en-US', { maximumFractionDigits: 1 })} min`;

/** This month's spending, from the stored answers and the transcribed audio. */
function MonthToDate({ table }: { table: PriceTable }) {
  // Counted as the section opens; the month does not end while it is read.
  const [now] = useState(() => Date.now());
  const summary = useMemo(
    () => monthToDate(loadChatHistory(), loadTranscriptionUsage(), table, now),
    [table, now],
  );
  const left = summary.unpricedAnswers;
  return (
    <div className="section-card usage-card">
      <span className="section-card__glyph">
        <Coins size={18} aria-hidden />
      </span>
      <div className="usage-card__text">
        <p className="section-card__line">
          This month so far: <strong className="usage-total">{formatCost(summary.known)}</strong>
        </p>
        <p className="usage-card__detail">
          {summary.answers} answers
          {left > 0 && ` (${left} without a known price, not counted)`} ·{' '}
          {minutes(summary.transcriptionMinutes)} transcribed
          {summary.unpricedMinutes > 0 &&
            ` (${minutes(summary.unpricedMinutes)} without a known price, not counted)`}
        </p>
      </div>
    </div>
  );
}

/** One price cell: typed freely, kept when it reads as a price. */
function PriceCell({
  value,
  label,
  onChange,
}: {
  value: number | undefined;
  label: string;
  onChange: (value: number | undefined) => void;
}) {
  const [text, setText] = useState(value === undefined ? '' : String(value));
  const parsed = parsePriceInput(text);
  return (
    <input
      className={`text-input price-input${parsed === null ? ' price-input--bad' : ''}`}
      aria-label={label}
      inputMode="decimal"
      value={text}
      placeholder="—"
      onChange={(event) => {
        setText(event.target.value);
        const next = parsePriceInput(event.target.value);
        if (next !== null) onChange(next);
      }}
    />
  );
}

/** The price table: shipped prices the user can correct, extend and reset. */
function PriceTableEditor({
  table,
  onChange,
  onReset,
}: {
  table: PriceTable;
  onChange: (table: PriceTable) => void;
  onReset: () => void;
}) {
  const [newModel, setNewModel] = useState('');
  const models = Object.keys(table).sort();
  const setPrice = (model: string, field: keyof ModelPrice, value: number | undefined) => {
    const price = { ...table[model] };
    if (value === undefined) delete price[field];
    else price[field] = value;
    onChange({ ...table, [model]: price });
  };
  const add = () => {
    const model = newModel.trim();
    if (!model || Object.hasOwn(table, model)) return;
    onChange({ ...table, [model]: {} });
    setNewModel('');
  };
  return (
    <div className="price-table">
      <div className="price-table__scroll">
        <table>
          <thead>
            <tr>
              <th scope="col">Model</th>
              {COLUMNS.map((column) => (
                <th scope="col" key={column.field}>
                  {column.label}
                </th>
              ))}
              <th scope="col">
                <span className="sr-only">Remove</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {models.map((model) => (
              <tr key={model}>
                <th scope="row">{model}</th>
                {COLUMNS.map((column) => (
                  <td key={column.field}>
                    <PriceCell
                      value={table[model]?.[column.field]}
                      label={`${column.label} price of ${model}`}
                      onChange={(value) => setPrice(model, column.field, value)}
                    />
                  </td>
                ))}
                <td>
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={`Remove the price of ${model}`}
                    title={`Remove the price of ${model}`}
                    onClick={() => {
                      const next = { ...table };
                      delete next[model];
                      onChange(next);
                    }}
                  >
                    <Trash2 size={14} aria-hidden />
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="price-table__actions">
        <input
          className="text-input"
          aria-label="Model to price"
          placeholder="Model id, as the provider names it"
          value={newModel}
          onChange={(event) => setNewModel(event.target.value)}
          onKeyDown={(event) => event.key === 'Enter' && add()}
        />
        <button type="button" className="button" onClick={add} disabled={!newModel.trim()}>
          Add model
        </button>
        <button type="button" className="button" onClick={onReset}>
          <RotateCcw size={14} aria-hidden /> Reset to shipped prices
        </button>
      </div>
    </div>
  );
}

/** What answers and transcription cost: this month's total and the prices behind it. */
export function UsageSection() {
  const [table, setTable] = useState(loadPriceTable);
  // The cells keep what is typed in them; a reset starts them afresh.
  const [resets, setResets] = useState(0);
  const change = (next: PriceTable) => {
    savePriceTable(next);
    setTable(next);
  };
  const reset = () => {
    resetPriceTable();
    setTable(loadPriceTable());
    setResets((count) => count + 1);
  };
  return (
    <div className="usage" role="group" aria-label="Usage and costs">
      <h3 className="usage-heading">Usage and costs</h3>
      <MonthToDate table={table} />
      <p className="usage-note">
        Prices in US dollars per million tokens (per minute of audio for transcription models). A
        model without a price shows its cost as “—”.
      </p>
      <PriceTableEditor key={resets} table={table} onChange={change} onReset={reset} />
    </div>
  );
}
