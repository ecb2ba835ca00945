// The two screens that show a profile without a picture draw initials by
// different rules: the profile page takes the first and the last word of the
// name, the settings window's profile section the first two words.

const wordsOf = (name: string | null | undefined) =>
  (name ?? '').split(' ').filter((word) => word !== '');

const emailInitial = (email: string | null | undefined) => (email ?? '').charAt(0).toUpperCase();

/** Profile page: first and last word, one word's letter, the e-mail's letter, else "U". */
export function profilePageInitials(fullName: string | null, email: string | null): string {
  const words = wordsOf(fullName);
  if (words.length >= 2) return (words[0][0] + words[words.length - 1][0]).toUpperCase();
  if (words.length === 1) return words[0][0].toUpperCase();
  return emailInitial(email) || 'U';
}

/** Profile section: the first letters of the first two words, else the e-mail's letter. */
export function profileSectionInitials(fullName: string | null, email: string | null): string {
  const words = wordsOf(fullName);
  if (words.length > 0)
    return words
      .map((word) => word[0])
      .join('')
      .toUpperCase()
      .slice(0, 2);
  return emailInitial(email);
}
