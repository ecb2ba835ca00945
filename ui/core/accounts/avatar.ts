import { fetchAvatar } from '../commands';

// Profile pictures live on other sites, which the pages' content policy keeps
// them from loading: the host fetches them (https only, small images only)
// and answers a data URL. Each address is asked for once per page; a failure
// is not remembered, so a later showing tries again.

const DATA_URL = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/]+=*$/;

const pictures = new Map<string, Promise<string | null>>();

/** The address the host would fetch (https only), or null. */
export function avatarAddress(value: string | null | undefined): string | null {
  const text = value?.trim() ?? '';
  return /^https:\/\/[^\s/?#]+\S*$/i.test(text) ? text : null;
}

/** The picture at `url` as a data URL, or null when it cannot be shown. Never rejects. */
export function loadAvatar(url: string): Promise<string | null> {
  let picture = pictures.get(url);
  if (!picture) {
    picture = fetchAvatar(url).then(
      (answer) => {
        if (typeof answer === 'string' && DATA_URL.test(answer)) return answer;
        pictures.delete(url);
        return null;
      },
      (error: unknown) => {
        console.warn('[ui] Profile picture not shown:', error);
        pictures.delete(url);
        return null;
      },
    );
    pictures.set(url, picture);
  }
  return picture;
}

/** Forgets the fetched pictures (tests). */
export function forgetAvatars(): void {
  pictures.clear();
}
