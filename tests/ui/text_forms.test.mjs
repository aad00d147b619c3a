// How the page's texts speak, over every text of a language (its text file and the tables
// of the page scripts, the popup's included): each language addresses the user in one form
// only, and French sets a no-break space before its high punctuation and inside its
// quotation marks, as its typography asks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { textsOf } from './text_tables.mjs';

// A whole word among `alternatives` (no letter, mark or digit on either side).
const word = (alternatives, flags = 'iu') =>
  new RegExp(`(?<![\\p{L}\\p{M}\\p{N}])(?:${alternatives})(?![\\p{L}\\p{M}\\p{N}])`, flags);

// [language, the form its texts use, words only the other form uses]. German (du) and the
// languages whose politeness lies in the verb ending rather than a pronoun (ja, ko, ar)
// have no row: "Sie" and "Ihr" also mean "she", "they" and "its".
const ADDRESS = [
  // The terms' "Confirmez …" is vous; so is every other French text.
  ['fr', 'vous', word('tu|te|toi|ton|ta|tes|t’|t\'')],
  // The welcome "hoş geldin" is sen: no siz pronoun, no second person plural ending.
  ['tr', 'sen', new RegExp(`${word('siz|sizi|size|sizin|sizde|sizden').source}|` +
    '\\p{L}+(?:ınız|iniz|unuz|ünüz|sınız|siniz|sunuz|sünüz)(?!\\p{L})', 'iu')],
  ['ru', 'вы', word('ты|тебя|тебе|тобой|твой|твоя|твоё|твои|твоего|твоей|твоих|твоим|твою')],
  ['es', 'tú', word('usted|ustedes')],
  // European Portuguese, tu.
  ['pt', 'tu', word('você|vocês')],
  // "u" alone, case kept: the initial of a storage box name (u123456) has a digit after it.
  ['nl', 'je', word('u|uw|uzelf', 'u')],
  ['pl', 'ty', word('Pan|Pani|Państwo|Pana|Panu|Panią', 'u')],
  ['it', 'tu', word('Lei|Suo|Sua|Suoi|Sue|Voi|vostro|vostra|vostri|vostre', 'u')],
  ['hi', 'आप', word('तुम|तू|तेरा|तेरी|तेरे|तुम्हारा|तुम्हारी|तुम्हारे|तुम्हें')],
  ['zh', '你', /您/u],
];

test('every language addresses the user in one form', () => {
  for (const [lang, form, other] of ADDRESS) {
    const mixed = textsOf(lang).filter(({ text }) => other.test(text))
      .map(({ where, text }) => `${where}: ${text.slice(0, 90)}`);
    assert.deepEqual(mixed, [], `${lang} says ${form}; these texts use the other form`);
  }
});

// In a French text: a ? ! ; or a colon that ends a clause (a space or the end after it)
// without a no-break space (U+00A0) before it, a narrow one (U+202F, not the one chosen),
// and « » without a no-break space inside. Addresses (https://…, localhost:6379) and HTML
// entities (&nbsp;) are no punctuation.
function frenchSpacing(text) {
  const prose = text.replace(/[a-z][a-z0-9+.-]*:\/\/\S*/gi, '').replace(/&[a-z]+;/g, '');
  return /[^\u00a0][?!;]|^[?!;]|[^\u00a0]:(?=\s|$)|\u202f|«(?!\u00a0)|(?<!\u00a0)»/u.test(prose);
}

test('French sets a no-break space before ? ! : ; and inside « »', () => {
  // The rule itself, on the faults it is there for.
  const cases = [
    // [text, faulty]
    ['Restaurer l’original\u00a0?', false],
    ['Restaurer l’original?', true],
    ['Restaurer l’original ?', true],
    ['Restaurer l’original\u202f?', true],
    ['Renommé\u00a0: $1', false],
    ['Renommé: $1', true],
    ['Erreur\u00a0: ', false],
    ['Cliquez sur «\u00a0Ajouter\u00a0».', false],
    ['Cliquez sur « Ajouter ».', true],
    ['par défaut\u00a0: localhost:6379', false],
    ['https://tarvo.example.org/fr/conditions', false],
    ['Cliquez sur un dossier &nbsp;·&nbsp; Cochez la case', false],
    ['ChatGPT est connecté\u00a0!', false],
  ];
  for (const [text, faulty] of cases) assert.equal(frenchSpacing(text), faulty, JSON.stringify(text));
  const wrong = textsOf('fr').filter(({ text }) => frenchSpacing(text)).map(({ where, text }) => `${where}: ${JSON.stringify(text.slice(0, 90))}`);
  assert.deepEqual(wrong, []);
});
