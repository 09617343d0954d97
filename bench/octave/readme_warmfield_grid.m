function readme_warmfield_grid()
% README_WARMFIELD_GRID  What warmfield gives on grids one or two points thick: a
% uniform pressure of 1 MPa, 0.5 mm spacing, 200 sweeps.
  m = readme_medium(1540, 1000);
  m.attenuationdBcmMHz = 0.5;
  printf('warmfield on thin grids (uniform 1 MPa):\n');
  for dims = {[5 1 5], [1 5 5], [5 5 2], [5 5 3], [5 5 1]}
    d = dims{1};
    p = 1e6 * ones(d);
    try
      T = warmfield(p, m, 0.5e-3, 0.5e-3, 0.5e-3, 200);
      printf(' %d x %d x %d: largest T %.3g, %d of %d points above 0\n', d, max(T(:)), nnz(T), numel(T));
    catch err
      printf(' %d x %d x %d (Octave size %s): refused, "%s"\n', d, mat2str(size(p)), strtrim(err.message));
    end
  end
end
