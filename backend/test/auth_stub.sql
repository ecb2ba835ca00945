-- The least of the hosted backend's own database objects that schema.sql
-- relies on, for testing it on a plain PostgreSQL: the two request roles, the
-- users table and auth.uid(), which reads the caller's id from the request's
-- claims as the hosted backend sets them per request.

create role anon nologin;
create role authenticated nologin;

create schema auth;
grant usage on schema auth to anon, authenticated;
grant usage on schema public to anon, authenticated;

create table auth.users (
  id uuid primary key,
  email text,
  raw_user_meta_data jsonb not null default '{}'
);

create function auth.uid() returns uuid
language sql stable
as $$
  select nullif(current_setting('request.jwt.claims', true)::jsonb ->> 'sub', '')::uuid
$$;
