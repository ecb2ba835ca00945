// A loopback stand-in for the hosted accounts backend: only the HTTP calls
// the app's client makes (password sign-up and sign-in, token refresh, the
// current user, sign-out, and reading and updating the caller's own profile
// row). Sign-ups need no confirmation to sign in later, but answer without a
// session, as a backend that sends a confirmation e-mail does. Each request
// is recorded without its body, so no password is kept.
import { randomUUID } from 'node:crypto';
import http from 'node:http';

const PROFILE_COLUMNS = [
  'full_name',
  'phone',
  'avatar_url',
  'bio',
  'location',
  'website',
  'design_accent',
  'design_gradient',
  'theme',
  'current_persona_id',
];

const base64url = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');

/** An unsigned token the client can decode (it never checks signatures itself). */
function accessToken(user, expiresAt) {
  const claims = {
    sub: user.id,
    email: user.email,
    role: 'authenticated',
    exp: expiresAt,
  };
  return `${base64url({ alg: 'HS256', typ: 'JWT' })}.${base64url(claims)}.fake-signature`;
}

function publicUser(user) {
  return {
    id: user.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: user.email,
    email_confirmed_at: user.created_at,
    app_metadata: { provider: 'email', providers: ['email'] },
    user_metadata: user.metadata,
    identities: [],
    created_at: user.created_at,
    updated_at: user.created_at,
  };
}

/**
 * Starts the fake on 127.0.0.1. `key` is the public client key it expects in
 * the "apikey" header. Answers { url, key, requests, profiles, addUser, close }.
 */
export async function startFakeAccountsBackend({ key = 'fake-public-key' } = {}) {
  const users = new Map(); // email -> { id, email, password, metadata, created_at }
  const profiles = new Map(); // id -> row
  const tokens = new Map(); // access token -> user id
  const refreshTokens = new Map(); // refresh token -> user id
  const requests = [];

  function addUser(email, password, metadata = {}) {
    const now = new Date().toISOString();
    const user = {
      id: randomUUID(),
      email,
      password,
      metadata,
      created_at: now,
    };
    users.set(email, user);
    // What the backend's sign-up trigger does.
    profiles.set(user.id, {
      id: user.id,
      email,
      ...Object.fromEntries(PROFILE_COLUMNS.map((column) => [column, null])),
      full_name: metadata.full_name || null,
      phone: metadata.phone || null,
      created_at: now,
      updated_at: now,
    });
    return user;
  }

  function session(user) {
    const expiresIn = 3600;
    const expiresAt = Math.floor(Date.now() / 1000) + expiresIn;
    const token = accessToken(user, expiresAt);
    const refresh = randomUUID();
    tokens.set(token, user.id);
    refreshTokens.set(refresh, user.id);
    return {
      access_token: token,
      token_type: 'bearer',
      expires_in: expiresIn,
      expires_at: expiresAt,
      refresh_token: refresh,
      user: publicUser(user),
    };
  }

  const userById = (id) => [...users.values()].find((user) => user.id === id);
  const caller = (req) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    return tokens.has(token) ? userById(tokens.get(token)) : undefined;
  };

  const send = (res, status, body) => {
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(body === undefined ? '' : JSON.stringify(body));
  };
  const authError = (res, status, code, msg) =>
    send(res, status, { code: status, error_code: code, msg });
  // PostgREST's answer when a single row was asked for and none is visible.
  const noRow = (res) =>
    send(res, 406, {
      code: 'PGRST116',
      details: 'The result contains 0 rows',
      hint: null,
      message: 'JSON object requested, multiple (or no) rows returned',
    });

  const routes = {
    'POST /auth/v1/signup': (req, res, body) => {
      if (!body.email || !body.password)
        return authError(res, 422, 'validation_failed', 'Signup requires a valid password');
      if (users.has(body.email))
        return authError(res, 422, 'user_already_exists', 'User already registered');
      send(res, 200, publicUser(addUser(body.email, body.password, body.data ?? {})));
    },
    'POST /auth/v1/token': (req, res, body, url) => {
      const grant = url.searchParams.get('grant_type');
      if (grant === 'refresh_token') {
        const id = refreshTokens.get(body.refresh_token);
        if (!id) return authError(res, 400, 'refresh_token_not_found', 'Invalid Refresh Token');
        refreshTokens.delete(body.refresh_token);
        return send(res, 200, session(userById(id)));
      }
      const user = users.get(body.email);
      if (grant !== 'password' || !user || user.password !== body.password)
        return authError(res, 400, 'invalid_credentials', 'Invalid login credentials');
      send(res, 200, session(user));
    },
    'GET /auth/v1/user': (req, res) => {
      const user = caller(req);
      if (!user) return authError(res, 401, 'bad_jwt', 'invalid JWT');
      send(res, 200, publicUser(user));
    },
    'POST /auth/v1/logout': (req, res) => {
      const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
      tokens.delete(token);
      send(res, 204);
    },
    // Row-level security: a caller sees and changes only their own row.
    'GET /rest/v1/profiles': (req, res, body, url) => {
      const user = caller(req);
      const id = (url.searchParams.get('id') ?? '').replace(/^eq\./, '');
      const row = user && user.id === id ? profiles.get(id) : undefined;
      if (!row) return noRow(res);
      send(res, 200, row);
    },
    'PATCH /rest/v1/profiles': (req, res, body, url) => {
      const user = caller(req);
      const id = (url.searchParams.get('id') ?? '').replace(/^eq\./, '');
      const row = user && user.id === id ? profiles.get(id) : undefined;
      if (!row) return noRow(res);
      for (const column of PROFILE_COLUMNS) if (column in body) row[column] = body[column];
      row.updated_at = new Date().toISOString();
      send(res, 200, row);
    },
  };

  const server = http.createServer((req, res) => {
    // The pages call from their own origin: answer the preflight for any.
    res.setHeader('access-control-allow-origin', req.headers.origin ?? '*');
    res.setHeader('access-control-allow-methods', 'GET, POST, PATCH, OPTIONS');
    res.setHeader(
      'access-control-allow-headers',
      req.headers['access-control-request-headers'] ?? '*',
    );
    if (req.method === 'OPTIONS') return send(res, 204);
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    const route = `${req.method} ${url.pathname}`;
    requests.push({
      method: req.method,
      path: url.pathname,
      query: url.search,
    });
    if (req.headers.apikey !== key) return send(res, 401, { message: 'Invalid API key' });
    const handler = routes[route];
    if (!handler) return send(res, 404, { message: `No route ${route}` });
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', () => {
      let body = {};
      try {
        body = raw ? JSON.parse(raw) : {};
      } catch {
        return send(res, 400, { message: 'Body is not JSON' });
      }
      handler(req, res, body, url);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    key,
    requests,
    profiles,
    addUser,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
