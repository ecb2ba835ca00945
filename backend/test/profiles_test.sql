-- Checks of schema.sql. Each block raises an error naming what is wrong;
-- psql stops at the first (ON_ERROR_STOP).
\set ON_ERROR_STOP on
\set QUIET on

-- Two users sign up: Ada with her name and phone, Bob with no metadata.
insert into auth.users (id, email, raw_user_meta_data) values
  ('aaaaaaaa-0000-4000-8000-000000000001', 'ada@example.com',
   '{"full_name": "Ada Lovelace", "phone": "+44 20 7946 0000"}'),
  ('bbbbbbbb-0000-4000-8000-000000000002', 'bob@example.com', '{}');

do $$
declare
  ada public.profiles;
  bob public.profiles;
begin
  if (select count(*) from public.profiles) <> 2 then
    raise exception 'two sign-ups made % profiles', (select count(*) from public.profiles);
  end if;
  select * into ada from public.profiles where id = 'aaaaaaaa-0000-4000-8000-000000000001';
  if ada.email <> 'ada@example.com' or ada.full_name <> 'Ada Lovelace'
     or ada.phone <> '+44 20 7946 0000' then
    raise exception 'Ada''s profile is %', row_to_json(ada);
  end if;
  select * into bob from public.profiles where id = 'bbbbbbbb-0000-4000-8000-000000000002';
  if bob.full_name is not null or bob.phone is not null or bob.email <> 'bob@example.com' then
    raise exception 'Bob''s profile is %', row_to_json(bob);
  end if;
  raise notice 'ok - a sign-up creates exactly one profile from its metadata';
end $$;

-- Signed in as Ada.
begin;
set local role authenticated;
select set_config('request.jwt.claims', '{"sub": "aaaaaaaa-0000-4000-8000-000000000001"}', true) \g /dev/null

do $$
begin
  if (select count(*) from public.profiles) <> 1
     or not exists (select 1 from public.profiles where email = 'ada@example.com') then
    raise exception 'Ada sees other rows than her own';
  end if;
  update public.profiles set full_name = 'Taken over'
    where id = 'bbbbbbbb-0000-4000-8000-000000000002';
  if found then
    raise exception 'Ada updated Bob''s row';
  end if;
  update public.profiles set bio = 'Analyst'
    where id = 'aaaaaaaa-0000-4000-8000-000000000001';
  if not found then
    raise exception 'Ada could not update her own row';
  end if;
  raise notice 'ok - a user reads and updates only their own row';
end $$;

do $$
begin
  begin
    update public.profiles set email = 'someone@else.example'
      where id = 'aaaaaaaa-0000-4000-8000-000000000001';
    raise exception 'Ada changed her profile''s e-mail';
  exception when insufficient_privilege then null;
  end;
  begin
    insert into public.profiles (id, email)
      values ('cccccccc-0000-4000-8000-000000000003', 'eve@example.com');
    raise exception 'Ada inserted a profile';
  exception when insufficient_privilege then null;
  end;
  begin
    delete from public.profiles;
    raise exception 'Ada deleted profiles';
  exception when insufficient_privilege then null;
  end;
  raise notice 'ok - a user changes neither the id, the e-mail nor the set of rows';
end $$;
commit;

do $$
begin
  if (select full_name from public.profiles
      where id = 'bbbbbbbb-0000-4000-8000-000000000002') is not null then
    raise exception 'Bob''s row was changed';
  end if;
end $$;

-- Signed out: nothing to read.
begin;
set local role anon;
do $$
begin
  perform 1 from public.profiles;
  raise exception 'an anonymous caller read profiles';
exception when insufficient_privilege then
  raise notice 'ok - a signed-out caller reads no profile';
end $$;
commit;

-- updated_at moves on update (a later transaction, so a later now()).
create temporary table before_update as
  select updated_at from public.profiles where id = 'bbbbbbbb-0000-4000-8000-000000000002';
select pg_sleep(0.01) \g /dev/null
begin;
set local role authenticated;
select set_config('request.jwt.claims', '{"sub": "bbbbbbbb-0000-4000-8000-000000000002"}', true) \g /dev/null
update public.profiles set phone = '+1 555 0100' where id = 'bbbbbbbb-0000-4000-8000-000000000002';
commit;
do $$
begin
  if (select updated_at from public.profiles where id = 'bbbbbbbb-0000-4000-8000-000000000002')
     <= (select updated_at from before_update) then
    raise exception 'updated_at did not move on update';
  end if;
  raise notice 'ok - updated_at moves on update';
end $$;

-- A deleted user takes their profile along.
delete from auth.users where id = 'bbbbbbbb-0000-4000-8000-000000000002';
do $$
begin
  if exists (select 1 from public.profiles where id = 'bbbbbbbb-0000-4000-8000-000000000002') then
    raise exception 'a deleted user''s profile stayed';
  end if;
  raise notice 'ok - a deleted user''s profile goes with them';
end $$;
