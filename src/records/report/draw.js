// Draws the report's data, prepared by the database, with Chart.js. Each
// chart sits in a <figure> with its numbers beside it; the figure's
// data-points attribute counts the points drawn. <body data-report> becomes
// "drawn" when every chart is, "failed" on an error.
'use strict';
(function () {
  const meta = JSON.parse(document.getElementById('report-meta').textContent);
  const data = JSON.parse(document.getElementById('report-data').textContent);
  const main = document.getElementById('report');
  const palette = ['#4e79a7', '#f28e2b', '#59a14f', '#e15759', '#76b7b2', '#edc948', '#b07aa1',
    '#ff9da7', '#9c755f', '#bab0ac'];

  const rows = (name) => data[name].rows.map(
    (r) => Object.fromEntries(data[name].columns.map((c, i) => [c, r[i]])));
  function el(tag, attributes, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  // The database leaves out time stamps a date cannot hold; a text stands
  // for any that still could not be one.
  const utc = (s, date) => {
    const d = new Date(s * 1000);
    return Number.isNaN(d.getTime()) ? '(time out of range)' : d.toISOString().replace('T', ' ').slice(date ? 0 : 11, 19);
  };
  const day = (d) => utc(d * 86400, true).slice(0, 10);
  // Least and greatest of a list of any length (a spread into Math.min
  // overflows the stack on a long one).
  const least = (list, start) => list.reduce((m, v) => (v < m ? v : m), start);
  const greatest = (list, start) => list.reduce((m, v) => (v > m ? v : m), start);
  const fmt = (v) => v === null || v === undefined ? ''
    : typeof v === 'number' ? (Number.isInteger(v) ? String(v) : v.toPrecision(4)) : String(v);
  const hostName = (h) => (h === -1 ? 'no host id' : 'host ' + h);
  const appName = (r) => r.project + ': ' + r.friendly_name + ' (' + r.app + ')';
  function byteUnit(largest) {
    let unit = ['bytes', 1];
    for (const u of [['KiB', 1024], ['MiB', 1048576], ['GiB', 1073741824]]) if (largest >= u[1]) unit = u;
    return unit;
  }
  function colours(names) {
    const sorted = [...new Set(names)].sort();
    return (name) => palette[sorted.indexOf(name) % palette.length];
  }

  function section(title, lead) {
    const s = el('section');
    s.append(el('h2', {}, title));
    if (lead) s.append(el('p', { class: 'note' }, lead));
    main.append(s);
    return s;
  }
  function numbers(headers, body) {
    const t = el('table');
    const head = el('tr');
    for (const h of headers) head.append(el('th', {}, h));
    t.append(head);
    for (const r of body) {
      const tr = el('tr');
      for (const v of r) tr.append(el('td', typeof v === 'number' ? { class: 'n' } : {}, fmt(v)));
      t.append(tr);
    }
    return t;
  }
  function none(parent, text) { parent.append(el('p', { class: 'none' }, text)); }
  const axis = (title, more) => Object.assign({ title: { display: true, text: title } }, more);
  const timeAxis = () => axis('time (UTC)', { type: 'linear', ticks: { callback: (v) => utc(v, false), maxRotation: 0 } });

  // A figure: the chart, and its numbers beside it.
  function chart(parent, id, title, config, headers, body, height) {
    const f = el('figure', { id: id, 'data-chart': id });
    const plot = el('div', { class: 'plot' });
    const holder = el('div', { class: 'canvas' });
    if (height) holder.style.height = height + 'px';
    const canvas = el('canvas');
    holder.append(canvas);
    plot.append(el('h3', {}, title), holder);
    const side = el('div', { class: 'numbers' });
    side.append(numbers(headers, body));
    f.append(plot, side);
    parent.append(f);
    config.options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false },
      config.options);
    const drawn = new Chart(canvas, config);
    f.dataset.points = drawn.data.datasets.reduce((n, d) => n + d.data.length, 0);
    f.dataset.state = 'drawn';
  }

  function about(summary) {
    const n = meta.narrowing;
    const narrowing = [n.host !== null ? 'host ' + n.host : '', n.project ? 'project ' + n.project : '',
      n.app ? 'application ' + n.app : '', n.from !== null ? 'from ' + utc(n.from, true) : '',
      n.to !== null ? 'to ' + utc(n.to, true) : ''].filter((x) => x).join(', ');
    document.getElementById('about').textContent = meta.database + ', ' + meta.generated +
      (narrowing ? ' (narrowed to ' + narrowing + ')' : '') + ': ' + summary.runs + ' of ' +
      summary.runs_in_database + ' runs, ' + summary.hosts + ' host(s), ' + summary.tasks + ' task(s)' +
      (summary.first_time !== null ? ', ' + utc(summary.first_time, true) + ' to ' +
        utc(summary.last_time, true) + ' UTC' : '') +
      (summary.work_units_in_error ? '; ' + summary.work_units_in_error + ' work unit(s) without a result' : '') + '.';
  }

  function hosts(summary) {
    const s = section('Hosts', 'Processors, display adapters and GPUs as each host reported them, and the runs loaded.');
    const adapters = rows('adapters');
    const gpus = rows('gpus');
    const list = rows('hosts');
    const body = list.map((h) => [hostName(h.hostid), h.processor_model, h.host_cpus, h.client_cpus,
      adapters.filter((a) => a.hostid === h.hostid).map((a) => a.device_string).join('; '),
      gpus.filter((g) => g.hostid === h.hostid).map((g) => g.vendor + ' ' + g.name + ' (' +
        g.compute_units + ' units, ' + g.clock_mhz + ' MHz)').join('; '), h.runs]);
    const headers = ['host', 'processor', 'processors', 'used by BOINC', 'display adapters', 'GPUs', 'runs'];
    if (list.length < 2) {
      none(s, 'All runs of this report come from one host (' + hostName(list[0].hostid) +
        '): there is nothing to compare across hosts.');
      s.append(numbers(headers, body));
      return;
    }
    if (list.length < summary.hosts + (summary.runs_without_host ? 1 : 0)) {
      s.append(el('p', { class: 'note' }, 'The first ' + list.length + ' hosts by host id are listed.'));
    }
    const labels = list.map((h) => hostName(h.hostid));
    chart(s, 'hosts', 'Processors, GPUs and runs per host', {
      type: 'bar',
      data: { labels, datasets: [
        { label: 'processors', data: list.map((h) => h.host_cpus), backgroundColor: palette[0] },
        { label: 'processors used by BOINC', data: list.map((h) => h.client_cpus), backgroundColor: palette[1] },
        { label: 'GPUs', data: list.map((h) => gpus.filter((g) => g.hostid === h.hostid).length), backgroundColor: palette[2] },
        { label: 'runs loaded', data: list.map((h) => h.runs), backgroundColor: palette[3] }] },
      options: { scales: { x: axis('host'), y: axis('count', { beginAtZero: true }) } },
    }, headers, body);
  }

  function timelines(summary) {
    const runs = rows('runs');
    const s = section('Runs: the tasks Vantrel saw',
      (runs.length < summary.runs ? 'The latest ' + runs.length + ' of ' + summary.runs + ' runs. ' : '') +
      'One bar per task from its first sighting to its accounting (or to the end of the run when it still ran), ' +
      'coloured by project; the cycles of the run and the restarts of Vantrel itself below.');
    const tasks = rows('timeline_tasks');
    const events = rows('timeline_events');
    const colour = colours(tasks.map((t) => t.project));
    runs.forEach((run, index) => {
      const mine = tasks.filter((t) => t.file_id === run.file_id);
      const cycles = events.filter((e) => e.file_id === run.file_id && e.kind === 'cycle');
      const restarts = events.filter((e) => e.file_id === run.file_id && e.kind === 'restart');
      const times = mine.map((t) => t.first_seen).concat(cycles.map((c) => c.time), restarts.map((r) => r.time));
      const first = least(times, Infinity);
      const last = greatest(times, run.last_time || 0);
      const margin = Math.max(1, (last - first) / 50);
      const labels = mine.map((t) => t.result_name).concat(['cycles', 'Vantrel restarts']);
      const datasets = [...new Set(mine.map((t) => t.project))].map((p) => ({
        type: 'bar', label: p, backgroundColor: colour(p), grouped: false, minBarLength: 3,
        data: mine.filter((t) => t.project === p).map((t) => ({ y: t.result_name,
          x: [t.first_seen, t.end_time !== null ? t.end_time : last] })),
      }));
      datasets.push({ type: 'line', label: 'cycle', showLine: false, pointStyle: 'line', rotation: 90,
        radius: 9, borderWidth: 2, borderColor: '#555', backgroundColor: '#555',
        data: cycles.map((c) => ({ x: c.time, y: 'cycles' })) });
      datasets.push({ type: 'line', label: 'Vantrel restart', showLine: false, pointStyle: 'triangle',
        radius: 8, borderColor: '#c00', backgroundColor: '#c00',
        data: restarts.map((r) => ({ x: r.time, y: 'Vantrel restarts' })) });
      const title = 'Run ' + run.result_name + ' on ' + hostName(run.hostid) + ': ' + run.cycles +
        ' cycles, ' + (run.segment_count - 1) + ' restart(s)' + (run.cut_writes ? ', ' + run.cut_writes + ' write(s) cut by a kill' : '') +
        (mine.length < run.tasks ? ', the first ' + mine.length + ' of ' + run.tasks + ' tasks drawn' : '') +
        (cycles.length < run.cycles ? ', ' + cycles.length + ' cycle marks drawn' : '');
      chart(s, 'timeline-' + index, title, {
        type: 'bar', data: { labels, datasets },
        options: { indexAxis: 'y', scales: { x: Object.assign(timeAxis(), { min: first - margin, max: last + margin }), y: axis('task') },
          plugins: { tooltip: { callbacks: { label: (c) => c.dataset.type === 'bar'
            ? c.dataset.label + ': ' + utc(c.raw.x[0], false) + ' to ' + utc(c.raw.x[1], false)
            : c.dataset.label + ' at ' + utc(c.raw.x, false) } } } },
      }, ['task', 'project', 'application', 'first seen', 'until', 'weight', 'state'],
      mine.map((t) => [t.result_name, t.project, t.friendly_name, utc(t.first_seen, false),
        t.end_time !== null ? utc(t.end_time, false) : '', t.weight,
        t.final_phase === 0 ? 'accounted' : t.final_phase === 1 ? 'running at the end' : 'not accounted']),
      Math.max(160, 60 + 26 * labels.length));
    });
  }

  function taskSeries(summary) {
    const tasks = rows('tasks');
    const series = rows('series');
    const s = section('Tasks: their series and final values',
      'Working set, CPU time (with the checkpointed CPU time) and slot disk use of a task as Vantrel sampled them ' +
      '(about a thousand samples over its estimated life, at most one per cycle; drawn thinned to at most ' +
      meta.limits.series_points + ' points). A sample\'s elapsed time is estimated by spreading the samples ' +
      'evenly over the task\'s final elapsed time. The ' + meta.limits.series_tasks + ' latest finished tasks are drawn.');
    const colour = colours(tasks.map((t) => t.project));
    const finished = tasks.filter((t) => t.final_elapsed !== null && t.final_cpu !== null);
    if (finished.length) {
      chart(s, 'final-times', 'Final CPU time against final elapsed time, per finished task', {
        type: 'scatter',
        data: { datasets: [...new Set(finished.map((t) => t.project))].map((p) => ({
          label: p, backgroundColor: colour(p), borderColor: colour(p),
          data: finished.filter((t) => t.project === p).map((t) => ({ x: t.final_elapsed, y: t.final_cpu })) })) },
        options: { scales: { x: axis('final elapsed time (s)', { beginAtZero: true }), y: axis('final CPU time (s)', { beginAtZero: true }) } },
      }, ['task', 'host', 'application', 'accounted', 'CPU s', 'elapsed s', 'CPU/elapsed', 'upload bytes', 'download bytes', 'peak working set bytes'],
      tasks.map((t) => [t.result_name, hostName(t.hostid), appName(t), t.end_time !== null ? utc(t.end_time, true) : '',
        t.final_cpu, t.final_elapsed, t.cpu_efficiency, t.upload_bytes, t.download_bytes, t.peak_working_set]));
    } else {
      none(s, 'No finished task with its final CPU and elapsed times in this report.');
    }
    const keys = [...new Set(series.map((p) => p.file_id + '\u0000' + p.result_name))];
    keys.forEach((key, index) => {
      const points = series.filter((p) => p.file_id + '\u0000' + p.result_name === key);
      const task = tasks.find((t) => t.file_id === points[0].file_id && t.result_name === points[0].result_name) || {};
      const timed = points.every((p) => p.elapsed !== null);
      const x = (p) => (timed ? p.elapsed : p.sample_index);
      const xAxis = axis(timed ? 'elapsed time (s, estimated)' : 'sample', { type: 'linear', beginAtZero: true });
      s.append(el('h3', {}, points[0].result_name + ' (' + appName(task) + ', ' + hostName(task.hostid) + ')'));
      s.append(numbers(['final CPU s', 'final elapsed s', 'CPU/elapsed', 'last checkpoint CPU s', 'upload bytes', 'download bytes'],
        [[task.final_cpu, task.final_elapsed, task.cpu_efficiency, task.last_checkpoint, task.upload_bytes, task.download_bytes]]));
      const kind = (k) => points.filter((p) => p.series === k);
      const ws = kind('conso');
      if (ws.length) {
        const [unit, size] = byteUnit(greatest(ws.map((p) => p.v1), 0));
        chart(s, 'working-set-' + index, 'Working set', {
          type: 'line', data: { datasets: [{ label: 'working set (' + unit + ')', borderColor: palette[0], backgroundColor: palette[0],
            data: ws.map((p) => ({ x: x(p), y: p.v1 / size })) }] },
          options: { scales: { x: xAxis, y: axis('working set (' + unit + ')', { beginAtZero: true }) } },
        }, [timed ? 'elapsed s' : 'sample', 'working set ' + unit], ws.map((p) => [x(p), p.v1 / size]), 220);
      }
      const cpu = kind('check');
      if (cpu.length) {
        const datasets = [
          { label: 'CPU time', borderColor: palette[1], backgroundColor: palette[1], data: cpu.map((p) => ({ x: x(p), y: p.v1 })) },
          { label: 'checkpointed CPU time', borderColor: palette[2], backgroundColor: palette[2], stepped: true, data: cpu.map((p) => ({ x: x(p), y: p.v2 })) }];
        if (timed && task.final_cpu !== null && task.final_cpu !== undefined) {
          datasets.push({ label: 'final CPU time', showLine: false, pointStyle: 'rectRot', radius: 6,
            borderColor: palette[3], backgroundColor: palette[3], data: [{ x: task.final_elapsed, y: task.final_cpu }] });
          datasets.push({ label: 'one processor busy', borderDash: [4, 4], pointRadius: 0, borderColor: '#999',
            data: [{ x: 0, y: 0 }, { x: task.final_elapsed, y: task.final_elapsed }] });
        }
        chart(s, 'cpu-time-' + index, 'CPU time against elapsed time', {
          type: 'line', data: { datasets },
          options: { scales: { x: xAxis, y: axis('CPU time (s)', { beginAtZero: true }) } },
        }, [timed ? 'elapsed s' : 'sample', 'CPU s', 'checkpoint CPU s'], cpu.map((p) => [x(p), p.v1, p.v2]), 220);
      }
      const slot = kind('occupation');
      if (slot.length) {
        const [unit, size] = byteUnit(1024 * greatest(slot.map((p) => p.v1), 0));
        chart(s, 'slot-' + index, 'Slot disk use', {
          type: 'line', data: { datasets: [{ label: 'slot directory (' + unit + ')', borderColor: palette[4], backgroundColor: palette[4],
            data: slot.map((p) => ({ x: x(p), y: (1024 * p.v1) / size })) }] },
          options: { scales: { x: xAxis, y: axis('slot disk use (' + unit + ')', { beginAtZero: true }) } },
        }, [timed ? 'elapsed s' : 'sample', 'slot ' + unit], slot.map((p) => [x(p), (1024 * p.v1) / size]), 220);
      }
    });
  }

  function applications(summary) {
    const s = section('Projects and applications', 'Across all hosts of this report.');
    const stats = rows('app_stats');
    const peaks = rows('peak_working_set');
    const efficiency = rows('cpu_efficiency');
    const newWork = rows('new_work');
    const downloads = rows('app_downloads');
    const colour = colours([...stats, ...newWork, ...downloads].map(appName));
    const histogram = (list, label) => {
      const top = greatest(list.map((r) => r.bin), 0);
      const labels = Array.from({ length: top + 1 }, (_, i) => label(i));
      return { labels, datasets: [...new Set(list.map(appName))].map((a) => ({ label: a, backgroundColor: colour(a),
        data: labels.map((_, i) => list.filter((r) => appName(r) === a && r.bin === i).reduce((n, r) => n + r.tasks, 0)) })) };
    };
    if (peaks.length) {
      const width = peaks[0].bin_mib;
      chart(s, 'peak-working-set', 'Peak working set of the tasks', {
        type: 'bar', data: histogram(peaks, (i) => fmt(i * width) + '–' + fmt((i + 1) * width)),
        options: { scales: { x: axis('peak working set (MiB)', { stacked: true }), y: axis('tasks', { stacked: true, beginAtZero: true }) } },
      }, ['application', 'tasks', 'min MiB', 'mean MiB', 'max MiB'],
      stats.filter((r) => r.sampled > 0).map((r) => [appName(r), r.sampled, r.peak_min_mib, r.peak_avg_mib, r.peak_max_mib]));
    } else {
      none(s, 'No task with a memory series in this report: no peak working set to show.');
    }
    if (efficiency.length) {
      chart(s, 'cpu-efficiency', 'CPU efficiency of finished tasks (final CPU time / final elapsed time)', {
        type: 'bar', data: histogram(efficiency, (i) => fmt(i * efficiency[0].bin_width) + '–' + fmt((i + 1) * efficiency[0].bin_width)),
        options: { scales: { x: axis('CPU time / elapsed time', { stacked: true }), y: axis('tasks', { stacked: true, beginAtZero: true }) } },
      }, ['application', 'tasks', 'min', 'mean', 'max'],
      stats.filter((r) => r.finished > 0).map((r) => [appName(r), r.finished, r.efficiency_min, r.efficiency_avg, r.efficiency_max]));
    } else {
      none(s, 'No finished task with its final CPU and elapsed times in this report: no CPU efficiency to show.');
    }
    if (newWork.length) {
      const days = [...new Set(newWork.map((r) => r.day))].sort((a, b) => a - b);
      chart(s, 'new-work', 'New work per day', {
        type: 'bar',
        data: { labels: days.map(day), datasets: [...new Set(newWork.map(appName))].map((a) => ({ label: a, backgroundColor: colour(a),
          data: days.map((d) => newWork.filter((r) => appName(r) === a && r.day === d).reduce((n, r) => n + r.new_tasks, 0)) })) },
        options: { scales: { x: axis('day (UTC)', { stacked: true }), y: axis('new tasks', { stacked: true, beginAtZero: true }) } },
      }, ['day', 'application', 'new tasks'], newWork.map((r) => [day(r.day), appName(r), r.new_tasks]));
    } else {
      none(s, 'No new work was recorded in this report.');
    }
    if (downloads.length) {
      const [unit, size] = byteUnit(greatest(downloads.map((r) => r.max_bytes), 0));
      chart(s, 'app-downloads', 'Application download sizes', {
        type: 'bar',
        data: { labels: downloads.map(appName), datasets: [{ label: 'largest download (' + unit + ')',
          backgroundColor: downloads.map((r) => colour(appName(r))), data: downloads.map((r) => r.max_bytes / size) }] },
        options: { indexAxis: 'y', scales: { x: axis('download size (' + unit + ')', { beginAtZero: true }), y: axis('application') } },
      }, ['application', 'smallest ' + unit, 'largest ' + unit, 'hosts', 'runs'],
      downloads.map((r) => [appName(r), r.min_bytes / size, r.max_bytes / size, r.hosts, r.runs]),
      Math.max(160, 60 + 30 * downloads.length));
    } else {
      none(s, 'No application download was recorded in this report.');
    }
  }

  // What the database left out of the page (values no chart can show,
  // lists cut at their caps), counted.
  function leftOut() {
    const left = rows('left_out');
    if (!left.length) return;
    const s = section('Left out of this page', 'Values no chart can show and lists cut short, with their counts.');
    s.append(numbers(['left out', 'count'], left.map((r) => [r.what, r.count])));
    s.id = 'left-out';
  }

  // A part that still cannot be drawn says so in its place; the rest of the
  // page is drawn.
  let failed = 0;
  function part(name, draw) {
    try {
      draw();
    } catch (e) {
      failed += 1;
      const note = el('p', { class: 'none failed' }, 'The ' + name + ' part of this report could not be drawn: ' +
        (e && e.message ? e.message : String(e)));
      main.append(note);
      console.warn('report part ' + name + ' not drawn:', e);
    }
  }

  try {
    const summary = rows('summary')[0];
    about(summary);
    if (!summary.runs) {
      none(main, summary.runs_in_database
        ? 'No run of this database matches the narrowing: nothing to draw.'
        : 'This database holds no loaded result file yet: nothing to draw.');
      document.body.dataset.empty = 'true';
    } else {
      part('left-out', leftOut);
      part('hosts', () => hosts(summary));
      part('runs', () => timelines(summary));
      part('tasks', () => taskSeries(summary));
      part('applications', () => applications(summary));
    }
    document.body.dataset.report = failed ? 'partial' : 'drawn';
  } catch (e) {
    document.body.dataset.report = 'failed';
    main.append(el('p', { class: 'none failed' }, 'This report could not be drawn: ' + (e && e.message ? e.message : String(e))));
    throw e;
  }
})();
