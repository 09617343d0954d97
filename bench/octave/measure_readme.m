function measure_readme()
% MEASURE_README  Prints every figure of the README's "What it does not do", one
% section per statement.  Run by: bash bench/measure_readme.sh
% A section that fails is reported and the others still run; the run then ends
% with an error naming the failed sections.
  sections = {@readme_shapes, @readme_cw_precision, @readme_echo_pulses, @readme_echo_sampling, ...
              @readme_behind_face, @readme_fftw_threads, @readme_tcubed, @readme_large_fs, @readme_fs_sim, ...
              @readme_warmfield_grid, @readme_warmfield_sweeps, @readme_memory};
  failed = {};
  for k = 1:numel(sections)
    t = tic;
    try
      sections{k}();
    catch err
      failed{end + 1} = func2str(sections{k});
      printf(' FAILED: %s\n', err.message);
    end
    printf('  (%.0f s)\n\n', toc(t));
  end
  if ~isempty(failed)
    error('measure_readme: %d section(s) failed: %s', numel(failed), strjoin(failed, ', '));
  end
end
