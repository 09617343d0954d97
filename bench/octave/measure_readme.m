function measure_readme()
% MEASURE_README  Prints every figure of the README's "What it does not do", one
% section per statement.  Run by: bash bench/measure_readme.sh
  sections = {@readme_shapes, @readme_cw_precision, @readme_echo_pulses, @readme_echo_sampling, ...
              @readme_behind_face, @readme_fftw_threads, @readme_tcubed, @readme_large_fs, @readme_fs_sim, ...
              @readme_warmfield_grid, @readme_warmfield_sweeps};
  for k = 1:numel(sections)
    t = tic;
    sections{k}();
    printf('  (%.0f s)\n\n', toc(t));
  end
end
