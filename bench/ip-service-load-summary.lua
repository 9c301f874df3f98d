-- wrk's closing summary for bench/ip-service-load: one line of figures that
-- the script prints as a table row (latencies in milliseconds).
function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local errors = summary.errors
  io.write(string.format(
    "RESULT requests=%d rps=%.0f p50=%.2f p90=%.2f p99=%.2f p999=%.2f max=%.2f" ..
    " connect=%d read=%d write=%d status=%d timeout=%d\n",
    summary.requests, summary.requests / seconds,
    latency:percentile(50) / 1000, latency:percentile(90) / 1000,
    latency:percentile(99) / 1000, latency:percentile(99.9) / 1000, latency.max / 1000,
    errors.connect, errors.read, errors.write, errors.status, errors.timeout))
end
