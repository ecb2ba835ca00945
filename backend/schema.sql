-- The accounts backend's database: one "profiles" row per user, readable and
-- changeable only by that user, created by the backend when the user signs up.
-- Runs on the hosted backend's PostgreSQL, where the "auth" schema (users,
-- auth.uid()) and the roles "anon" and "authenticated" already exist.
-- Safe to run again: every object is replaced or created only when missing.

create table if not exists public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  email text not null,
  full_name text,
  phone text,
  avatar_url text,
  bio text check (char_length(bio) <= 300),
  location text,
  website text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  design_accent text check (design_accent in ('bw', 'rainbow')),
  design_gradient text check (design_gradient in ('bw', 'rainbow')),
  theme text check (theme in ('light', 'dark', 'system')),
  current_persona_id text
);

-- Row-level security: without a policy a role sees no row at all.
alter table public.profiles enable row level security;

drop policy if exists "Users read their own profile" on public.profiles;
create policy "Users read their own profile" on public.profiles
  for select to authenticated
  using ((select auth.uid()) = id);

drop policy if exists "Users update their own profile" on public.profiles;
create policy "Users update their own profile" on public.profiles
  for update to authenticated
  using ((select auth.uid()) = id)
  with check ((select auth.uid()) = id);

-- Rows come only from the sign-up trigger and go with the user: nobody
-- inserts or deletes them directly. The id, the e-mail and the dates are the
-- backend's; a user may change only the columns below.
revoke all on public.profiles from anon, authenticated;
grant select on public.profiles to authenticated;
grant update (
  full_name, phone, avatar_url, bio, location, website,
  design_accent, design_gradient, theme, current_persona_id
) on public.profiles to authenticated;

-- A profile for every new user, from the sign-up's metadata. Runs as its
-- owner (row-level security would hide the new row from the signing-up
-- role) with an empty search path so no caller's objects stand in.
create or replace function public.handle_new_user()
returns trigger
language plpgsql
security definer
set search_path = ''
as $$
begin
  insert into public.profiles (id, email, full_name, phone)
  values (
    new.id,
    new.email,
    nullif(btrim(new.raw_user_meta_data ->> 'full_name'), ''),
    nullif(btrim(new.raw_user_meta_data ->> 'phone'), '')
  );
  return new;
end;
$$;

revoke execute on function public.handle_new_user() from public, anon, authenticated;

drop trigger if exists on_auth_user_created on auth.users;
create trigger on_auth_user_created
  after insert on auth.users
  for each row execute function public.handle_new_user();

-- "updated_at" is the time of the last change, whoever makes it.
create or replace function public.touch_updated_at()
returns trigger
language plpgsql
set search_path = ''
as $$
begin
  new.updated_at := now();
  return new;
end;
$$;

drop trigger if exists profiles_touch_updated_at on public.profiles;
create trigger profiles_touch_updated_at
  before update on public.profiles
  for each row execute function public.touch_updated_at();
