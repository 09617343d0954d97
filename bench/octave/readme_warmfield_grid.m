function readme_warmfield_grid()
% README_WARMFIELD_GRID  What warmfield gives on grids one or two points thick: a
% uniform pressure of 1 MPa, 0.5 mm spacing, 200 sweeps.  Holds the README to: T
% is 0 on the faces and above 0 inside, 0 everywhere on grids one or two points
% thick, and a plane with nz = 1 is refused with the message it quotes.
  m = readme_medium(1540, 1000);
  m.attenuationdBcmMHz = 0.5;
  printf('warmfield on thin grids (uniform 1 MPa):\n');
  for dims = {[5 1 5], [1 5 5], [5 5 2], [5 5 3], [5 5 1]}
    d = dims{1};
    p = 1e6 * ones(d);
    try
      T = warmfield(p, m, 0.5e-3, 0.5e-3, 0.5e-3, 200);
      printf(' %d x %d x %d: largest T %.3g, %d of %d points above 0\n', d, max(T(:)), nnz(T), numel(T));
      inside = false(size(T));
      inside(2:end - 1, 2:end - 1, 2:end - 1) = true;
      if min(d) >= 3
        readme_holds('`warmfield` holds T = 0 on the faces of its grid', ...
                     ~any(T(~inside)) && all(T(inside) > 0), sprintf('%d x %d x %d: %d points above 0', d, nnz(T)));
      else
        readme_holds('A field one or two points thick in any direction', ~any(T(:)), ...
                     sprintf('%d x %d x %d: T = 0 everywhere', d));
      end
    catch err
      printf(' %d x %d x %d (Octave size %s): refused, "%s"\n', d, mat2str(size(p)), strtrim(err.message));
      readme_holds('is refused with "Input pressure must have three dimensions."', ...
                   d(3) == 1 && strcmp(strtrim(err.message), 'warmfield: Input pressure must have three dimensions.'), ...
                   sprintf('%d x %d x %d refused', d));
    end
  end
end
