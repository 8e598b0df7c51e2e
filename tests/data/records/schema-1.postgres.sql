--
-- PostgreSQL database dump
--


-- Dumped from database version 15.18 (Debian 15.18-0+deb12u1)
-- Dumped by pg_dump version 15.18 (Debian 15.18-0+deb12u1)

SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;

SET default_tablespace = '';

SET default_table_access_method = heap;

--
-- Name: active_project; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.active_project (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    project text NOT NULL,
    processor_model text NOT NULL,
    client_cpus bigint NOT NULL,
    clock_mhz bigint NOT NULL,
    project_hostid text NOT NULL
);


--
-- Name: activetask; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.activetask (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    resources text
);


--
-- Name: check_sample; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.check_sample (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    work_unit text NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    sample_index bigint NOT NULL,
    cpu_time bigint NOT NULL,
    checkpoint_cpu_time bigint NOT NULL
);


--
-- Name: conso_sample; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.conso_sample (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    work_unit text NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    sample_index bigint NOT NULL,
    working_set bigint NOT NULL
);


--
-- Name: credit_cycle; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.credit_cycle (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    credit double precision NOT NULL,
    cycle_count bigint NOT NULL
);


--
-- Name: cycle; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.cycle (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    log_prefix text NOT NULL,
    cycle bigint NOT NULL
);


--
-- Name: delai; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.delai (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    received bigint NOT NULL,
    deadline bigint NOT NULL
);


--
-- Name: dl_app; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.dl_app (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    app_bytes double precision NOT NULL
);


--
-- Name: download; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.download (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    input_bytes double precision NOT NULL,
    plan_class text,
    final_cpu_time double precision
);


--
-- Name: duree; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.duree (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    work_unit text NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    final_cpu_time double precision,
    final_elapsed_time double precision
);


--
-- Name: edd; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.edd (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    device_id text NOT NULL,
    device_string text NOT NULL
);


--
-- Name: gpu; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.gpu (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    vendor text NOT NULL,
    device_num bigint NOT NULL,
    name text NOT NULL,
    target bigint NOT NULL,
    compute_units bigint NOT NULL,
    clock_mhz bigint NOT NULL
);


--
-- Name: gpu_message; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.gpu_message (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    message text NOT NULL
);


--
-- Name: hostid; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.hostid (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    hostid bigint NOT NULL
);


--
-- Name: longueur_wu; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.longueur_wu (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    seconds bigint NOT NULL
);


--
-- Name: method; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.method (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    log_prefix text NOT NULL,
    clock_mhz bigint NOT NULL
);


--
-- Name: new_wu; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.new_wu (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    count bigint NOT NULL
);


--
-- Name: occupation_sample; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.occupation_sample (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    sample_index bigint NOT NULL,
    slot_kib double precision NOT NULL
);


--
-- Name: p_model; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.p_model (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    processor_model text NOT NULL,
    client_cpus bigint NOT NULL,
    host_cpus bigint NOT NULL
);


--
-- Name: projet; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.projet (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    master_url text NOT NULL,
    project text NOT NULL
);


--
-- Name: resources; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.resources (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    result_name text NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    resources text NOT NULL
);


--
-- Name: result_error; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.result_error (
    wu_name text NOT NULL,
    error_mask bigint NOT NULL,
    wu_id bigint NOT NULL,
    batch_id bigint NOT NULL,
    recorded_at timestamp with time zone DEFAULT now() NOT NULL
);


--
-- Name: result_file; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.result_file (
    file_id bigint NOT NULL,
    result_name text NOT NULL,
    file_index bigint NOT NULL,
    file_name text NOT NULL,
    line_count bigint NOT NULL,
    segment_count bigint NOT NULL,
    cut_writes bigint NOT NULL,
    loaded_at timestamp with time zone DEFAULT now() NOT NULL
);


--
-- Name: result_file_file_id_seq; Type: SEQUENCE; Schema: public; Owner: -
--

CREATE SEQUENCE public.result_file_file_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1;


--
-- Name: result_file_file_id_seq; Type: SEQUENCE OWNED BY; Schema: public; Owner: -
--

ALTER SEQUENCE public.result_file_file_id_seq OWNED BY public.result_file.file_id;


--
-- Name: run; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.run (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    result_name text NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    weight bigint NOT NULL,
    resources text,
    final_phase bigint NOT NULL
);


--
-- Name: schema_version; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.schema_version (
    version bigint NOT NULL
);


--
-- Name: upload; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.upload (
    file_id bigint NOT NULL,
    segment bigint NOT NULL,
    line bigint NOT NULL,
    "time" bigint NOT NULL,
    processor_model text NOT NULL,
    project text NOT NULL,
    app text NOT NULL,
    friendly_name text NOT NULL,
    platform text NOT NULL,
    plan_class text NOT NULL,
    output_bytes double precision NOT NULL,
    final_cpu_time double precision
);


--
-- Name: result_file file_id; Type: DEFAULT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.result_file ALTER COLUMN file_id SET DEFAULT nextval('public.result_file_file_id_seq'::regclass);


--
-- Data for Name: active_project; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.active_project VALUES (1, 1, 9, 1797418266, 'Sandbox Project', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 2, 2097, '4242');


--
-- Data for Name: activetask; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.activetask VALUES (1, 1, 44, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'vantrel', 'Vantrel', 'x86_64-pc-linux-gnu', '', '0.01 CPUs');
INSERT INTO public.activetask VALUES (1, 1, 45, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', '1 CPUs');


--
-- Data for Name: check_sample; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.check_sample VALUES (1, 1, 23, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 0, 0, 0);
INSERT INTO public.check_sample VALUES (1, 1, 23, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 1, 1, 0);
INSERT INTO public.check_sample VALUES (1, 1, 23, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 2, 4, 0);
INSERT INTO public.check_sample VALUES (1, 1, 32, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 0, 0, 0);
INSERT INTO public.check_sample VALUES (1, 1, 32, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 1, 2, 0);
INSERT INTO public.check_sample VALUES (1, 1, 32, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 2, 5, 0);
INSERT INTO public.check_sample VALUES (1, 1, 32, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 3, 9, 0);
INSERT INTO public.check_sample VALUES (1, 1, 32, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 4, 12, 0);


--
-- Data for Name: conso_sample; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.conso_sample VALUES (1, 1, 22, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 0, 0);
INSERT INTO public.conso_sample VALUES (1, 1, 22, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 1, 0);
INSERT INTO public.conso_sample VALUES (1, 1, 22, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 2, 14645248);
INSERT INTO public.conso_sample VALUES (1, 1, 31, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 0, 0);
INSERT INTO public.conso_sample VALUES (1, 1, 31, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 1, 0);
INSERT INTO public.conso_sample VALUES (1, 1, 31, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 2, 23040000);
INSERT INTO public.conso_sample VALUES (1, 1, 31, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 3, 34560000);
INSERT INTO public.conso_sample VALUES (1, 1, 31, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 4, 34560000);


--
-- Data for Name: credit_cycle; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.credit_cycle VALUES (1, 1, 3, 7, 8);


--
-- Data for Name: cycle; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.cycle VALUES (1, 1, 4, '10:51:06 (7134):', 1);
INSERT INTO public.cycle VALUES (1, 1, 15, '10:51:11 (7134):', 2);
INSERT INTO public.cycle VALUES (1, 1, 16, '10:51:18 (7134):', 3);
INSERT INTO public.cycle VALUES (1, 1, 19, '10:51:28 (7134):', 4);
INSERT INTO public.cycle VALUES (1, 1, 27, '10:51:33 (7134):', 5);
INSERT INTO public.cycle VALUES (1, 1, 28, '10:51:42 (7134):', 6);
INSERT INTO public.cycle VALUES (1, 1, 36, '10:51:47 (7134):', 7);
INSERT INTO public.cycle VALUES (1, 1, 37, '10:51:52 (7134):', 8);


--
-- Data for Name: delai; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.delai VALUES (1, 1, 7, 1797418266, 'Sandbox Project', 'vantrel', 'Vantrel', 1797418265, 1798023065);
INSERT INTO public.delai VALUES (1, 1, 11, 1797418266, 'Sandbox Project', 'worker', 'Worker', 1797418265, 1798023065);
INSERT INTO public.delai VALUES (1, 1, 13, 1797418266, 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 1797418265, 1798023065);
INSERT INTO public.delai VALUES (1, 1, 17, 1797418278, 'Sandbox Project', 'worker', 'Worker', 1797418272, 1798023071);


--
-- Data for Name: dl_app; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.dl_app VALUES (1, 1, 39, 1797418312, 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 191664);
INSERT INTO public.dl_app VALUES (1, 1, 40, 1797418312, 'Sandbox Project', 'vantrel', 'Vantrel', 7146840);
INSERT INTO public.dl_app VALUES (1, 1, 41, 1797418312, 'Sandbox Project', 'worker', 'Worker', 191664);


--
-- Data for Name: download; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.download VALUES (1, 1, 21, 1797418288, 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 3000, '', 5.922172);
INSERT INTO public.download VALUES (1, 1, 30, 1797418302, 'Sandbox Project', 'worker', 'Worker', 5000, '', 13.86172);


--
-- Data for Name: duree; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.duree VALUES (1, 1, 25, 1797418288, 'half_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 5.922172, 15.158202);
INSERT INTO public.duree VALUES (1, 1, 34, 1797418302, 'full_wu', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 13.86172, 29.224052);


--
-- Data for Name: edd; Type: TABLE DATA; Schema: public; Owner: -
--



--
-- Data for Name: gpu; Type: TABLE DATA; Schema: public; Owner: -
--



--
-- Data for Name: gpu_message; Type: TABLE DATA; Schema: public; Owner: -
--



--
-- Data for Name: hostid; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.hostid VALUES (1, 1, 5, 4242);


--
-- Data for Name: longueur_wu; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.longueur_wu VALUES (1, 1, 2, 40);


--
-- Data for Name: method; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.method VALUES (1, 1, 1, '10:51:06 (7134):', 2098);


--
-- Data for Name: new_wu; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.new_wu VALUES (1, 1, 38, 1797418317, 'Sandbox Project', 'worker', 'Worker', 1);


--
-- Data for Name: occupation_sample; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.occupation_sample VALUES (1, 1, 24, 1797418288, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 0, 5.97559);
INSERT INTO public.occupation_sample VALUES (1, 1, 24, 1797418288, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 1, 5.97559);
INSERT INTO public.occupation_sample VALUES (1, 1, 24, 1797418288, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 2, 5.97559);
INSERT INTO public.occupation_sample VALUES (1, 1, 33, 1797418302, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 0, 5.96387);
INSERT INTO public.occupation_sample VALUES (1, 1, 33, 1797418302, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 1, 5.96387);
INSERT INTO public.occupation_sample VALUES (1, 1, 33, 1797418302, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 2, 5.96387);
INSERT INTO public.occupation_sample VALUES (1, 1, 33, 1797418302, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 3, 5.96387);
INSERT INTO public.occupation_sample VALUES (1, 1, 33, 1797418302, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 4, 5.96387);


--
-- Data for Name: p_model; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.p_model VALUES (1, 1, 6, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 2, 2);


--
-- Data for Name: projet; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.projet VALUES (1, 1, 10, 'http://127.0.0.1/sandbox/', 'Sandbox Project');


--
-- Data for Name: resources; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.resources VALUES (1, 1, 8, 1797418266, 'vantrel_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'vantrel', 'Vantrel', 'x86_64-pc-linux-gnu', '', '0.01 CPUs');
INSERT INTO public.resources VALUES (1, 1, 12, 1797418266, 'full_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', '1 CPUs');
INSERT INTO public.resources VALUES (1, 1, 14, 1797418266, 'half_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', '0.5 CPUs');
INSERT INTO public.resources VALUES (1, 1, 18, 1797418278, 'new_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', '1 CPUs');


--
-- Data for Name: result_error; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.result_error VALUES ('v1_wu_a', 6, 41, 0, '2026-12-17 00:51:10.836756+00');
INSERT INTO public.result_error VALUES ('v1_wu_b', 2, 42, 5, '2026-12-17 00:51:10.867389+00');


--
-- Data for Name: result_file; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.result_file VALUES (1, 'v1_result', 0, '/work/main/tests/data/records/sandbox-8-cycles.txt', 45, 1, 0, '2026-12-17 00:51:10.793494+00');


--
-- Data for Name: run; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.run VALUES (1, 1, 26, 1797418288, 'half_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 3, '0.5 CPUs', 0);
INSERT INTO public.run VALUES (1, 1, 35, 1797418302, 'full_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 5, '1 CPUs', 0);
INSERT INTO public.run VALUES (1, 1, 42, 1797418312, 'new_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 6, '1 CPUs', 1);
INSERT INTO public.run VALUES (1, 1, 43, 1797418312, 'vantrel_wu_0', 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'vantrel', 'Vantrel', 'x86_64-pc-linux-gnu', '', 8, '0.01 CPUs', 1);


--
-- Data for Name: schema_version; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.schema_version VALUES (1);


--
-- Data for Name: upload; Type: TABLE DATA; Schema: public; Owner: -
--

INSERT INTO public.upload VALUES (1, 1, 20, 1797418288, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'halfworker', 'Worker (half a CPU)', 'x86_64-pc-linux-gnu', '', 12000, 5.922172);
INSERT INTO public.upload VALUES (1, 1, 29, 1797418302, 'AMD EPYC [Family 26 Model 2 Stepping 1]', 'Sandbox Project', 'worker', 'Worker', 'x86_64-pc-linux-gnu', '', 50000, 13.86172);


--
-- Name: result_file_file_id_seq; Type: SEQUENCE SET; Schema: public; Owner: -
--

SELECT pg_catalog.setval('public.result_file_file_id_seq', 1, true);


--
-- Name: result_error result_error_pkey; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.result_error
    ADD CONSTRAINT result_error_pkey PRIMARY KEY (wu_name);


--
-- Name: result_file result_file_pkey; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.result_file
    ADD CONSTRAINT result_file_pkey PRIMARY KEY (file_id);


--
-- Name: result_file result_file_result_name_file_index_key; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.result_file
    ADD CONSTRAINT result_file_result_name_file_index_key UNIQUE (result_name, file_index);


--
-- Name: active_project_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX active_project_file ON public.active_project USING btree (file_id);


--
-- Name: activetask_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX activetask_file ON public.activetask USING btree (file_id);


--
-- Name: check_sample_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX check_sample_file ON public.check_sample USING btree (file_id);


--
-- Name: conso_sample_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX conso_sample_file ON public.conso_sample USING btree (file_id);


--
-- Name: credit_cycle_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX credit_cycle_file ON public.credit_cycle USING btree (file_id);


--
-- Name: cycle_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX cycle_file ON public.cycle USING btree (file_id);


--
-- Name: delai_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX delai_file ON public.delai USING btree (file_id);


--
-- Name: dl_app_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX dl_app_file ON public.dl_app USING btree (file_id);


--
-- Name: download_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX download_file ON public.download USING btree (file_id);


--
-- Name: duree_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX duree_file ON public.duree USING btree (file_id);


--
-- Name: edd_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX edd_file ON public.edd USING btree (file_id);


--
-- Name: gpu_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX gpu_file ON public.gpu USING btree (file_id);


--
-- Name: gpu_message_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX gpu_message_file ON public.gpu_message USING btree (file_id);


--
-- Name: hostid_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX hostid_file ON public.hostid USING btree (file_id);


--
-- Name: longueur_wu_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX longueur_wu_file ON public.longueur_wu USING btree (file_id);


--
-- Name: method_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX method_file ON public.method USING btree (file_id);


--
-- Name: new_wu_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX new_wu_file ON public.new_wu USING btree (file_id);


--
-- Name: occupation_sample_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX occupation_sample_file ON public.occupation_sample USING btree (file_id);


--
-- Name: p_model_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX p_model_file ON public.p_model USING btree (file_id);


--
-- Name: projet_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX projet_file ON public.projet USING btree (file_id);


--
-- Name: resources_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX resources_file ON public.resources USING btree (file_id);


--
-- Name: run_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX run_file ON public.run USING btree (file_id);


--
-- Name: upload_file; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX upload_file ON public.upload USING btree (file_id);


--
-- PostgreSQL database dump complete
--


