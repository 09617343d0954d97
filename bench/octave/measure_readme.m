function measure_readme()
% MEASURE_README  Prints every figure of the README's "What it does not do", one
% section per statement.  Run by: bash bench/measure_readme.sh
  sections = {@readme_cw_precision, @readme_echo_pulses, @readme_echo_sampling, ...
              @readme_tcubed, @readme_large_fs, @readme_fftw_threads, @readme_warmfield_grid};
  for k = 1:numel(sections)
    t = tic;
    sections{k}();
    printf('  (%.0f s)\n\n', toc(t));
  end
end
