function check_costs_time(name, scatterers, calls)
% CHECK_COSTS_TIME  Prints the least time of calls runs of one workload of
% check_costs_workload, after one run that warms up, with FFTW on one thread.
  fftw('threads', 1);
  check_costs_workload(name, scatterers);
  best = inf;
  for r = 1:calls
    tic;
    check_costs_workload(name, scatterers);
    best = min(best, toc);
  end
  printf('%.4f\n', best);
end
